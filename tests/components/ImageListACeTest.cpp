// The image-list registry, bitmaps from named lists and the message box's pictures taken from them.
#include "components/ImageListACe.h"

#include <functional>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/ImageDecoders.h"
#include "components/ModuleBitmaps.h"
#include "components/QCLImage.h"
#include "components/QCLMessageBoxForm.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLZLib.h"

namespace {

using namespace qcltest;

// A bitmap of ACount images of AW x AH, image i filled with AColors[i].
void Strip(vcl::TBitmap& B, vcl::Integer AW, vcl::Integer AH, const std::vector<vcl::TColor>& AColors) {
  // The strip is one row of equal images side by side, so its width grows with the number of
  // colours: two colours at 6 x 5 give a 12 x 5 bitmap.
  B.SetSize(AW * static_cast<vcl::Integer>(AColors.size()), AH);
  for (size_t i = 0; i < AColors.size(); ++i) {
    B.Canvas()->Brush()->SetColor(AColors[i]);
    // The rectangle's right edge is not painted, so neighbours share a boundary without
    // overlapping: at a width of 6, image 1 fills columns 6 to 11.
    B.Canvas()->FillRect(vcl::TRect{static_cast<vcl::Integer>(i) * AW, 0, static_cast<vcl::Integer>(i + 1) * AW, AH});
  }
}

// Returns a list on the heap without an owner, so the caller must hand it on, to the registry or
// to a form. The images are cut by the list's size, hence SetSize before AddMasked. Callers rely
// on Count being the number of colours given.
qcl::TQCLImageList* ListOf(vcl::Integer AW, vcl::Integer AH, const std::vector<vcl::TColor>& AColors) {
  auto* list = new qcl::TQCLImageList;
  list->SetSize(AW, AH);
  vcl::TBitmap b;
  Strip(b, AW, AH, AColors);
  // 0xFF00FF is the mask colour, the same as clFuchsia, so an image of that colour becomes wholly
  // transparent. The strip is a local and ends with this function; the list has to keep the pixels
  // itself.
  list->AddMasked(&b, 0xFF00FF);
  return list;
}

// Reads through a new bitmap on each call, so no pixel of an earlier image can be mistaken for
// this one. The result carries no transparency; tests that need it read Alpha from the bitmap.
vcl::TColorRef ImagePixel(vcl::TCustomImageList* AList, vcl::Integer AIndex, vcl::Integer X, vcl::Integer Y) {
  vcl::TBitmap b;
  AList->GetBitmap(AIndex, &b);
  return b.Image().Pixel(X, Y);
}

// Gives each test a new registry holding only the built-in lists, so lists registered or deleted
// by one test don't show in the next.
class ImageListACeTest : public QclFixture {
 protected:
  vcl::IPtr<qcl::IQvImageListACe> FReg;
  void SetUp() override {
    QclFixture::SetUp();
    // The registry is found through the application context under its interface's IID, so it must
    // be registered there before GlobalImageLists can answer it.
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
    FReg = qcl::GlobalImageLists();
    // A fatal failure here makes the test framework skip the test's body, so the tests use FReg
    // without checking it.
    ASSERT_TRUE(FReg);
  }
  void TearDown() override {
    // The fixture's own reference goes before the base is torn down; kept, it would hold the
    // registry and its lists until the fixture itself is destroyed.
    FReg = nullptr;
    QclFixture::TearDown();
  }
};

TEST_F(ImageListACeTest, BuiltInListsHaveTheirSizesAndTheModuleShipsTheMessageBoxPictures) {
  // The number of built-in lists, and the baseline of the other tests: 59 after one registration,
  // 58 again after its deletion. Adding a built-in list means changing it in all of them.
  EXPECT_EQ(FReg->ImageListCount(), 58);
  struct {
    const char16_t* name;
    vcl::Integer width, height, glyphs, images;
  } rows[] = {{u"MessageBoxTypeImages", 32, 32, 1, 6},
              {u"MessageBoxTypeImagesSmall", 24, 24, 1, 7},
              {u"RestrictionSharings2020", 340, 58, 4, 0},  // no pictures shipped: empty
              {u"MultigridInplaceEditorStyleImages", 13, 14, 3, 0},
              {u"GridIndicators", 9, 7, 1, 8}};  // the data grid's indicator images
  for (const auto& r : rows) {
    // A list without pictures is still there with its size and a count of 0; a null pointer means
    // an unknown name. The assertion ends the test, as the next lines use the pointer.
    qcl::TQCLImageList* list = FReg->GetImageList(r.name);
    ASSERT_NE(list, nullptr) << U8(r.name);
    EXPECT_EQ(list->Width(), r.width) << U8(r.name);
    EXPECT_EQ(list->Height(), r.height) << U8(r.name);
    EXPECT_EQ(list->Count(), r.images) << U8(r.name);
    EXPECT_EQ(FReg->GetGlyphCount(r.name), r.glyphs) << U8(r.name);
  }
  // The icons' background is cut out; their middles are painted.
  qcl::TQCLImageList* icons = FReg->GetImageList(u"MessageBoxTypeImages");
  vcl::TBitmap error;
  icons->GetBitmap(core::mdError, &error);
  EXPECT_EQ(error.Image().Alpha(0, 0), 0) << "the corner is outside the disc";
  EXPECT_EQ(error.Image().Alpha(6, 16), 255);
  // The same point in two icons must differ, which shows that the index chooses the picture and
  // not just that something was painted.
  EXPECT_NE(ImagePixel(icons, core::mdError, 6, 16), ImagePixel(icons, core::mdInformation, 6, 16));
}

// The two lookups treat spaces differently: ImageListExists compares the name as given,
// GetImageList trims it first. So "  ComponentImages " does not exist and yet is found.
TEST_F(ImageListACeTest, NamesIgnoreCaseGetImageListTrimsAndUnknownNamesAnswerDefaults) {
  struct {
    const char16_t* name;
    bool exists, found;
  } rows[] = {{u"ComponentImages", true, true},
              {u"componentimages", true, true},
              {u"  ComponentImages ", false, true},
              {u"NoSuchList", false, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(FReg->ImageListExists(r.name), r.exists) << U8(r.name);
    EXPECT_EQ(FReg->GetImageList(r.name) != nullptr, r.found) << U8(r.name);
  }
  // An unknown name counts as one glyph per image, so this answer alone does not tell that a list
  // exists.
  EXPECT_EQ(FReg->GetGlyphCount(u"NoSuchList"), 1);
  EXPECT_EQ(FReg->GetGlyphCount(u"BUTTONIMAGES2020"), 4);
  // A name that is empty after trimming is a caller's error and raises, whereas an unknown name
  // only answers null.
  EXPECT_THROW(FReg->GetImageList(u"   "), vcl::EAssertionFailed);
}

TEST_F(ImageListACeTest, RegisteredListsAreOwnedOnceDeletedAndNeverRegisteredTwice) {
  FReg->RegisterImageList(u"Mine", ListOf(8, 4, {vcl::clRed, vcl::clBlue}), 2, 0xFF00FF);
  EXPECT_EQ(FReg->ImageListCount(), 59);
  ASSERT_NE(FReg->GetImageList(u"MINE"), nullptr);
  EXPECT_EQ(FReg->GetImageList(u"Mine")->Count(), 2);
  EXPECT_EQ(FReg->GetGlyphCount(u"Mine"), 2);
  // Names clash without regard to case, both with a list registered here ("mine" against "Mine")
  // and with a built-in one.
  struct {
    const char16_t* name;
  } taken[] = {{u"mine"}, {u"ButtonImages"}, {u"buttonimages"}};
  for (const auto& t : taken)
    EXPECT_THROW(FReg->RegisterImageList(t.name, ListOf(8, 4, {vcl::clRed}), 1, 0xFF00FF),
                 qcl::EImageListDescriptorAlreadyExists)
        << U8(t.name);
  // An empty name and a null list are refused by assertion, and the count of 59 afterwards shows
  // that neither left an entry behind.
  EXPECT_THROW(FReg->RegisterImageList(u"", ListOf(8, 4, {}), 1, 0xFF00FF), vcl::EAssertionFailed);
  EXPECT_THROW(FReg->RegisterImageList(u"Other", nullptr, 1, 0xFF00FF), vcl::EAssertionFailed);
  EXPECT_EQ(FReg->ImageListCount(), 59);
  // Deleting an unknown name does nothing: with Mine deleted next, the count goes from 59 to 58,
  // not 57.
  FReg->DeleteImageList(u"NoSuchList");
  FReg->DeleteImageList(u"MINE");
  EXPECT_EQ(FReg->ImageListCount(), 58);
  EXPECT_FALSE(FReg->ImageListExists(u"Mine"));

  // A list made with an owner is taken from it: the owner's end leaves the registered list alone.
  auto* form = new vcl::TForm(nullptr);
  auto* owned = ListOf(8, 4, {vcl::clRed});
  // The form now owns the list and would free it with its other components, so registering has to
  // detach it first.
  form->InsertComponent(owned);
  FReg->RegisterImageList(u"Owned", owned, 1, 0xFF00FF);
  EXPECT_EQ(owned->Owner(), nullptr);
  form->Free();
  // The pointer alone would compare equal even for a freed list; reading Count next uses the
  // object itself.
  ASSERT_EQ(FReg->GetImageList(u"Owned"), owned);
  EXPECT_EQ(owned->Count(), 1);
}

// A list the registry holds already, offered again, is refused and stays with its entry: taking it
// over a second time would free it twice.
TEST_F(ImageListACeTest, AListTheRegistryHoldsIsRefusedAndStaysWithItsEntry) {
  auto* mine = ListOf(8, 4, {vcl::clRed, vcl::clBlue});
  FReg->RegisterImageList(u"Mine", mine, 2, 0xFF00FF);
  qcl::TQCLImageList* buttons = FReg->GetImageList(u"ButtonImages");
  // Each row offers a list under a name, with the entry that holds the list already. The first
  // clashes by name and list, the other two by list alone, under names still free. The last shows
  // that built-in lists are guarded as well.
  const struct {
    const char16_t* name;
    qcl::TQCLImageList* list;
    const char16_t* entry;
  } offered[] = {{u"Mine", mine, u"Mine"}, {u"Yours", mine, u"Mine"}, {u"MyButtons", buttons, u"ButtonImages"}};
  for (const auto& o : offered) {
    SCOPED_TRACE(U8(o.name));
    try {
      FReg->RegisterImageList(o.name, o.list, 1, 0xFF00FF);
      ADD_FAILURE() << "registered twice";
    } catch (const qcl::EImageListDescriptorAlreadyExists& e) {
      // The message names the entry holding the list, not the name offered: mine offered as
      // "Yours" is reported as "Mine".
      EXPECT_EQ(U8(e.Message()), "Pokus o druhou registraci ImageListu s názvem " + U8(o.entry));
    }
    EXPECT_EQ(FReg->GetImageList(o.entry), o.list);
    EXPECT_FALSE(FReg->ImageListExists(u"Yours"));
  }
  // The refused calls must not have freed or emptied the list: both images are there and the
  // second is still blue.
  EXPECT_EQ(mine->Count(), 2);
  EXPECT_EQ(ImagePixel(mine, 1, 1, 1), static_cast<vcl::TColorRef>(vcl::clBlue));
  FReg->DeleteImageList(u"Mine");
  EXPECT_EQ(FReg->ImageListCount(), 58);
}

TEST_F(ImageListACeTest, TheColourVariantIsLoadedOnTheNextReload) {
  // The plain resource is red and the variant, named with "_" and the colour number, is blue, so a
  // pixel tells which one was loaded. Each strip is 80 x 20, two images of 40 x 20.
  qcl::RegisterBitmapResource(u"ButtonImages",
                              [](vcl::TBitmap& B) { Strip(B, 40, 20, {vcl::clRed, vcl::clRed}); });
  qcl::RegisterBitmapResource(u"ButtonImages_2",
                              [](vcl::TBitmap& B) { Strip(B, 40, 20, {vcl::clBlue, vcl::clBlue}); });
  // Loads the built-in lists again, now from the resources registered above; the first step
  // expects their red without any reload of its own.
  FReg.As<qcl::IQvImageListACeInternals>()->Reinitialize();
  // The steps build on each other, as the colour and the loaded images carry over. Colour 3
  // follows the blue variant, so red there proves a return to the plain resource and not merely
  // that the old images were kept.
  struct {
    vcl::Integer colour;
    bool reload;
    vcl::TColorRef expected;
  } steps[] = {{0, false, vcl::clRed},  // as loaded
               {2, false, vcl::clRed},  // the number alone changes nothing
               {2, true, vcl::clBlue},
               {3, true, vcl::clRed},  // no variant 3: the plain resource
               {0, true, vcl::clRed}};
  for (const auto& s : steps) {
    FReg->SetColorForACL(s.colour);
    if (s.reload) FReg->ReLoadComponentImages();
    // The list is asked for again in each step, so the test doesn't depend on a reload keeping the
    // same object.
    qcl::TQCLImageList* list = FReg->GetImageList(u"ButtonImages");
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(ImagePixel(list, 1, 5, 5), s.expected) << "colour " << s.colour << (s.reload ? " reloaded" : "");
  }
  EXPECT_EQ(FReg->ImageListCount(), 58) << "a reload registers no list twice";

  // A list registered in place of a built-in one has no resource to load from: a reload keeps it.
  FReg->DeleteImageList(u"ToolbarImages");
  FReg->RegisterImageList(u"ToolbarImages", ListOf(16, 16, {vcl::clLime}), 1, 0xFF00FF);
  FReg->ReLoadComponentImages();
  qcl::TQCLImageList* own = FReg->GetImageList(u"ToolbarImages");
  ASSERT_EQ(own->Count(), 1);
  EXPECT_EQ(ImagePixel(own, 0, 5, 5), static_cast<vcl::TColorRef>(vcl::clLime));
}

TEST_F(ImageListACeTest, FillImageListTakesTheChosenImagesInOrder) {
  FReg->RegisterImageList(u"Colours", ListOf(4, 4, {vcl::clRed, vcl::clLime, vcl::clBlue}), 1, 0xFF00FF);
  qcl::TQCLImageList target;
  target.SetSize(4, 4);
  // Images come in the order of the indexes, and an index may repeat: {2, 0, 2} gives blue, red,
  // blue.
  FReg->FillImageListWithImages(&target, u"Colours", {2, 0, 2});
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(ImagePixel(&target, 0, 1, 1), static_cast<vcl::TColorRef>(vcl::clBlue));
  EXPECT_EQ(ImagePixel(&target, 1, 1, 1), static_cast<vcl::TColorRef>(vcl::clRed));
  EXPECT_THROW(FReg->FillImageListWithImages(&target, u"NoSuchList", {0}), qcl::EImageListACe);
  EXPECT_EQ(target.Count(), 3) << "unchanged by the failed call";
  // Index 3 is one past the last of three images. The call asks for a single image, so a target
  // cleared or filled before the check would no longer count 3.
  EXPECT_THROW(FReg->FillImageListWithImages(&target, u"Colours", {3}), vcl::EInvalidOperation);
  EXPECT_EQ(target.Count(), 3) << "an index outside the list changes nothing";

  // The registered list filled from itself: its images are taken before it is cleared.
  qcl::TQCLImageList* colours = FReg->GetImageList(u"Colours");
  // Were the list cleared first, there would be nothing left to copy; {1, 0} has to give lime and
  // then red, dropping blue.
  FReg->FillImageListWithImages(colours, u"Colours", {1, 0});
  ASSERT_EQ(colours->Count(), 2);
  EXPECT_EQ(ImagePixel(colours, 0, 1, 1), static_cast<vcl::TColorRef>(vcl::clLime));
  EXPECT_EQ(ImagePixel(colours, 1, 1, 1), static_cast<vcl::TColorRef>(vcl::clRed));
}

TEST_F(ImageListACeTest, BitmapsFromNamedListsAreTransparentCopiesAndBadIndexesChangeNothing) {
  FReg->RegisterImageList(u"Colours", ListOf(6, 5, {vcl::clRed, vcl::clBlue}), 1, 0xFF00FF);
  vcl::TBitmap bmp;
  qcl::LoadFromImageList(bmp, u"Colours", 1);
  EXPECT_EQ(bmp.Width(), 6);
  EXPECT_EQ(bmp.Height(), 5);
  EXPECT_EQ(bmp.Image().Pixel(2, 2), static_cast<vcl::TColorRef>(vcl::clBlue));
  EXPECT_TRUE(bmp.Transparent());
  // No mask colour is passed to the load, and the bitmap comes out with the one the list was
  // registered with.
  EXPECT_EQ(bmp.TransparentColor(), static_cast<vcl::TColor>(0xFF00FF));
  // These lie just outside the valid range of 0 to 1. They raise nothing, and the bitmap keeps the
  // blue image loaded before.
  for (vcl::Integer index : {-1, 2}) {
    qcl::LoadFromImageList(bmp, u"Colours", index);
    EXPECT_EQ(bmp.Image().Pixel(2, 2), static_cast<vcl::TColorRef>(vcl::clBlue)) << index;
  }
  // Unlike a bad index, an unknown list name raises while a registry is present.
  EXPECT_THROW(qcl::LoadFromImageList(bmp, u"NoSuchList", 0), qcl::EImageListACe);
  qcl::LoadFromImageList(bmp, nullptr, 0, 0xFF00FF);  // no list: nothing
  EXPECT_EQ(bmp.Width(), 6);
}

TEST_F(ImageListACeTest, WithoutARegistryBitmapsFromNamedListsAreLeftAlone) {
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(qcl::IQvImageListACe::IID,
                                                                                            true);
  // Drops the fixture's reference too, so the test no longer holds the registry it has just
  // unregistered.
  FReg = nullptr;
  vcl::TBitmap bmp;
  bmp.SetSize(3, 3);
  // The same unknown name raises when there is a registry; without one the call returns quietly
  // and the 3 x 3 bitmap stays as it was.
  EXPECT_NO_THROW(qcl::LoadFromImageList(bmp, u"NoSuchList", 0));
  EXPECT_EQ(bmp.Width(), 3);
}

TEST_F(ImageListACeTest, TheMessageBoxTakesItsIconAndCopyGlyphFromTheRegistry) {
  // Lists of plain colours in place of the shipped pictures show where the box takes them from.
  FReg->DeleteImageList(u"MessageBoxTypeImages");
  FReg->RegisterImageList(u"MessageBoxTypeImages",
                         ListOf(32, 32, {vcl::clRed, vcl::clLime, vcl::clBlue, vcl::clAqua, vcl::clYellow, vcl::clGray}),
                         1, 0xFF00FF);
  FReg->DeleteImageList(u"MessageBoxTypeImagesSmall");
  std::vector<vcl::TColor> small(7, vcl::clSilver);
  // Only the copy glyph is navy among silver images, so a box that took another index would show
  // silver.
  small[qcl::kCopyGlyphIndex] = vcl::clNavy;
  FReg->RegisterImageList(u"MessageBoxTypeImagesSmall", ListOf(24, 24, small), 1, 0xFF00FF);
  // The dialog type chooses the image: with the colours above, mdError shows image 0, mdConfirm
  // image 2 and mdStop image 5.
  struct {
    core::TMsgDlgType type;
    vcl::TColor colour;
  } rows[] = {{core::mdError, vcl::clRed}, {core::mdConfirm, vcl::clBlue}, {core::mdStop, vcl::clGray}};
  for (const auto& r : rows) {
    qcl::TQCLMessageBoxForm box(u"C", u"Text", u"", r.type, core::mdbOk, 0, 0, 0);
    box.Show();
    // Lets the box paint itself; its pixels are read from the window and would not be there yet.
    vcl::Application()->ProcessMessages();
    qcl::TQCLMessageIcon* icon = box.Icon();
    // Left and Top count from the parent, so the pixel is read from the parent's window. Half of
    // the icon's 32 pixels leads to its middle.
    const vcl::TPoint centre{icon->Left() + 16, icon->Top() + 16};
    EXPECT_EQ(FWs.PixelAt(icon->Parent()->Handle(), centre), static_cast<vcl::TColorRef>(r.colour)) << r.type;
    vcl::TControl* copy = nullptr;
    // The copy button is found by its type among the box's components.
    for (vcl::Integer i = 0; i < box.ComponentCount(); ++i)
      if (auto* c = dynamic_cast<qcl::TQCLCopyButton*>(box.Components(i))) copy = c;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FWs.PixelAt(copy->Parent()->Handle(), {copy->Left() + 12, copy->Top() + 12}),
              static_cast<vcl::TColorRef>(vcl::clNavy));
    box.Hide();
  }
}

// A 1 x 1 PNG of one RGBA pixel.
vcl::TBytes OnePixelPng(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  vcl::TBytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&png](const char* AType, const vcl::TBytes& ABody) {
    // A chunk starts with its length, highest byte first, counting the body alone, without the
    // type or the checksum.
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(ABody.size() >> s));
    // The checksum covers the type and the body but not the length, so the two are joined before
    // it is computed.
    vcl::TBytes typed(AType, AType + 4);
    typed.insert(typed.end(), ABody.begin(), ABody.end());
    png.insert(png.end(), typed.begin(), typed.end());
    const uint32_t crc = qrl::QALCRC32::Calc(typed);
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(crc >> s));
  };
  // Width 1 and height 1 in four bytes each, then depth 8 and colour type 6 (RGBA); the zeros are
  // the compression, filter and interlace methods.
  chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0});
  // A scanline begins with its filter byte, 0 for none, so one RGBA pixel takes five bytes before
  // compression.
  vcl::TBytesStream raw(vcl::TBytes{0, R, G, B, A}), packed;
  qrl::QRLZLibFunc::Compress(&raw, &packed, 0, 2);
  vcl::TBytes data = packed.Bytes();
  // The stream's buffer may be longer than what was written; the surplus must not get into the
  // chunk.
  data.resize(static_cast<size_t>(packed.Size()));
  chunk("IDAT", data);
  chunk("IEND", {});
  return png;
}

TEST_F(ImageListACeTest, TheImageControlLoadsFromListsAndResources) {
  FReg->RegisterImageList(u"Colours", ListOf(6, 5, {vcl::clRed, vcl::clBlue}), 1, 0xFF00FF);
  qcl::TQCLImage img;
  img.SetImageListName(u"Colours");
  EXPECT_EQ(img.Picture()->Graphic(), nullptr) << "the name alone loads nothing";
  // Setting the index is what loads the image, so the list's name has to be set before it.
  img.SetImageIndex(1);
  ASSERT_NE(img.Picture()->Graphic(), nullptr);
  EXPECT_EQ(img.Picture()->Graphic()->Image().Pixel(1, 1), static_cast<vcl::TColorRef>(vcl::clBlue));
  EXPECT_EQ(img.Width(), 6);
  EXPECT_EQ(img.Height(), 5);
  img.SetImageIndex(-1);
  EXPECT_EQ(img.ImageIndex(), 1) << "a negative index keeps the picture";
  EXPECT_EQ(img.Picture()->Graphic()->Image().Pixel(1, 1), static_cast<vcl::TColorRef>(vcl::clBlue));

  // Both resources bear the same name, so only the extension decides which is loaded: the bitmap
  // is 3 wide, the PNG 1. The rows also mix "BMP" and "png" in case.
  qcl::RegisterBitmapResource(u"TestPicture", [](vcl::TBitmap& B) { Strip(B, 3, 2, {vcl::clLime}); });
  qcl::RegisterPngResource(u"TestPicture", OnePixelPng(1, 2, 3, 128));
  struct {
    const char16_t* ext;
    vcl::Integer width;
    vcl::TColorRef pixel;
    uint8_t alpha;
  } rows[] = {{u"BMP", 3, vcl::clLime, 255}, {u"png", 1, 0x030201, 128}};
  for (const auto& r : rows) {
    img.LoadFromResourceName(u"TestPicture", r.ext);
    ASSERT_NE(img.Picture()->Graphic(), nullptr) << U8(r.ext);
    EXPECT_EQ(img.Picture()->Width(), r.width) << U8(r.ext);
    EXPECT_EQ(img.Picture()->Graphic()->Image().Pixel(0, 0), r.pixel) << U8(r.ext);
    EXPECT_EQ(img.Picture()->Graphic()->Image().Alpha(0, 0), r.alpha) << U8(r.ext);
  }
  // An extension that is not supported raises EQCLImage even though the name exists; a missing
  // name under a supported one raises EResNotFound.
  EXPECT_THROW(img.LoadFromResourceName(u"TestPicture", u"gif"), qcl::EQCLImage);
  EXPECT_THROW(img.LoadFromResourceName(u"NoSuchPicture", u"png"), qcl::EResNotFound);
  EXPECT_THROW(img.LoadFromResourceName(u"NoSuchPicture", u"bmp"), qcl::EResNotFound);

  // A bitmap's transparency becomes the icon's alpha and comes back as alpha.
  vcl::TBitmap keyed;
  Strip(keyed, 2, 1, {vcl::clFuchsia});
  // Writes the left pixel's red byte, making it 9, 0, 255. That no longer matches the transparent
  // colour, so this pixel stays opaque and the right one is cut out.
  keyed.Pixels().Pixels[0] = 9;  // the left pixel is no longer fuchsia
  // Reports the change, since the pixel buffer was written directly and not through the canvas.
  keyed.Modified();
  keyed.SetTransparent(true);
  keyed.SetTransparentColor(vcl::clFuchsia);
  vcl::TIcon icon;
  qcl::TQvBitmap::ConvertBitmapToIcon(&keyed, &icon);
  EXPECT_EQ(icon.Image().Alpha(0, 0), 255);
  EXPECT_EQ(icon.Image().Alpha(1, 0), 0);
  vcl::TBitmap back;
  qcl::TQvBitmap::ConvertIconToBitmap(&icon, &back);
  EXPECT_EQ(back.Width(), 2);
  EXPECT_EQ(back.Image().Alpha(1, 0), 0);
  // The low byte is red: the 9 written above has survived both conversions.
  EXPECT_EQ(back.Image().Pixel(0, 0) & 0xFF, 9u);
}

TEST_F(ImageListACeTest, TheImageControlPaintsTheChosenImageOfItsListOnItsForm) {
  FReg->RegisterImageList(u"Colours", ListOf(6, 5, {vcl::clRed, vcl::clBlue, vcl::clFuchsia}), 1, 0xFF00FF);
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 100, 80);
  form.SetColor(vcl::clWhite);
  auto* img = new qcl::TQCLImage(&form);
  img->SetParent(&form);
  img->SetLeft(10);
  img->SetTop(10);
  img->SetImageListName(u"Colours");
  form.Show();
  struct {
    vcl::Integer index;
    vcl::TColorRef pixel;
  } steps[] = {{1, vcl::clBlue}, {0, vcl::clRed}, {-1, vcl::clRed}, {2, vcl::clWhite}};
  for (const auto& s : steps) {
    img->SetImageIndex(s.index);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.PixelAt(form.Handle(), {12, 12}), s.pixel) << "index " << s.index;
    // The control stands at 10 and the image covers columns 10 to 15, so 17 lies beyond it.
    EXPECT_EQ(FWs.PixelAt(form.Handle(), {17, 12}), vcl::clWhite) << "past the image's 6 pixels";
  }
}

/// AForm made white and 100 x 80, with an image control of 20 x 20 at (10, 10) on it.
qcl::TQCLImage* ImageOnWhiteForm(vcl::TForm& AForm) {
  AForm.SetBounds(0, 0, 100, 80);
  AForm.SetColor(vcl::clWhite);
  // The form owns the control and frees it, so callers must not delete it.
  auto* img = new qcl::TQCLImage(&AForm);
  img->SetParent(&AForm);
  img->SetBounds(10, 10, 20, 20);
  return img;
}

// An index whose list is not there yet is refused and not kept: the same index set again once the
// list is registered shows its image.
TEST_F(ImageListACeTest, AnImageIndexRefusedForAMissingListIsTakenOnceTheListIsThere) {
  vcl::TForm form(nullptr);
  qcl::TQCLImage* img = ImageOnWhiteForm(form);
  qcl::RegisterPngResource(u"Shown", OnePixelPng(0, 255, 0, 255));
  img->LoadFromResourceName(u"Shown", u"png");
  img->SetImageListName(u"Later");
  form.Show();
  EXPECT_THROW(img->SetImageIndex(1), qcl::EImageListACe);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(img->ImageIndex(), -1) << "the refused index is not the control's";
  // The control is still 20 wide although its PNG is 1 x 1, as AutoSize is not set here.
  EXPECT_EQ(img->Width(), 20) << "nor does the control change its size";
  // The loaded picture is a single pixel, so only the control's top left corner can show it.
  EXPECT_EQ(FWs.PixelAt(form.Handle(), {10, 10}), vcl::clLime) << "and its picture stays";
  FReg->RegisterImageList(u"Later", ListOf(6, 5, {vcl::clRed, vcl::clBlue}), 1, 0xFF00FF);
  img->SetImageIndex(1);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(img->ImageIndex(), 1);
  EXPECT_EQ(FWs.PixelAt(form.Handle(), {12, 12}), vcl::clBlue);
}

// The image control takes the size of the picture it loads, and its OnResize may close the form
// for good: for an image of its list and for a resource it sizes itself to. The load ends there
// for the freed control.
TEST_F(ImageListACeTest, AResizeHandlerThatClosesTheFormAsThePictureSizesTheImageEndsTheLoad) {
  FReg->RegisterImageList(u"Colours", ListOf(6, 5, {vcl::clRed, vcl::clBlue}), 1, 0xFF00FF);
  qcl::RegisterPngResource(u"Sized", OnePixelPng(0, 255, 0, 255));
  for (const bool resource : {false, true}) {
    SCOPED_TRACE(resource ? "a resource" : "an image of the list");
    auto* form = new vcl::TForm(nullptr);
    qcl::TQCLImage* img = ImageOnWhiteForm(*form);
    img->SetImageListName(u"Colours");
    // Needed for the resource, whose 1 x 1 picture would otherwise leave the control at 20 x 20
    // and not call OnResize.
    img->SetAutoSize(true);
    form->Show();
    mvtest::TFormCloser closer(&form);
    // Set only after the form is laid out and shown, so the one call counted below is the one the
    // load causes.
    img->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    // The load frees the form and img with it, so img must not be used after this.
    if (resource)
      img->LoadFromResourceName(u"Sized", u"png");
    else
      img->SetImageIndex(1);
    EXPECT_EQ(closer.Count, 1);
    // The closer was given the address of this variable and clears it when the form is gone.
    EXPECT_EQ(form, nullptr);
    // Runs the messages still waiting, so that one meant for the freed control would show up
    // within this test.
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(ImageListACeTest, TheImageControlShowsChangesMadeToItsPicture) {
  vcl::TForm form(nullptr);
  qcl::TQCLImage* img = ImageOnWhiteForm(form);
  form.Show();
  vcl::TBitmap lime;
  Strip(lime, 8, 8, {vcl::clLime});
  // Each step works on the picture the one before left: the drawing goes onto the lime bitmap and
  // the last step takes it away, leaving the form's white.
  struct {
    const char* name;
    std::function<void()> change;
    vcl::TColorRef pixel;
  } steps[] = {
      {"a graphic given to the picture", [&] { img->Picture()->SetGraphic(&lime); }, vcl::clLime},
      {"drawing on the picture's bitmap",
       [&] {
         vcl::TCanvas& c = *img->Picture()->Bitmap()->Canvas();
         c.Brush()->SetColor(vcl::clBlue);
         c.FillRect({0, 0, 8, 8});
       },
       vcl::clBlue},
      {"the picture emptied", [&] { img->Picture()->SetGraphic(nullptr); }, vcl::clWhite},
  };
  for (const auto& s : steps) {
    // Nothing here asks the control to repaint; the new pixel can appear only if a change to the
    // picture reaches the control.
    s.change();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.PixelAt(form.Handle(), {12, 12}), s.pixel) << s.name;
  }
}

}  // namespace
