/*
 * Checks image lists by what they draw and report: a strip is cut into images of the list's size,
 * masked pixels stay undrawn, disabled images come out grey. The name registry and the change
 * links both refer to lists, so the tests let one side go and check that the other has forgotten
 * it. The registry is reached through free functions and outlasts a test, so a name registered
 * here has to be gone by its end.
 */
#include "ui/ImgList.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace {

using namespace vcl;

TEST(ImageList, AWideBitmapBecomesSeveralImagesAndTheMaskColourIsTransparent) {
  TImageList list;
  list.SetSize(2, 2);
  TBitmap strip;
  strip.SetSize(6, 2);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect({0, 0, 6, 2});
  strip.Canvas()->SetPixel(2, 0, clBlue);
  // Six pixels at two per image give 3 images, and the result is the index of the first. The blue
  // pixel at (2, 0) is the top left one of image 1.
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 3);
  TBitmap target;
  target.SetSize(4, 4);
  list.Draw(target.Canvas(), 1, 1, 1);
  EXPECT_EQ(target.Image().Pixel(1, 1), 0xFF0000u);   // blue
  // Image 1 is drawn at (1, 1), so its masked pixel (1, 0) falls here and the target's white
  // remains.
  EXPECT_EQ(target.Image().Pixel(2, 1), 0xFFFFFFu);   // fuchsia: not drawn
  list.Draw(target.Canvas(), 0, 0, 5);                 // outside: nothing
  // Valid indices are 0 to 2: Delete throws just past the end, where Draw does nothing.
  EXPECT_THROW(list.Delete(3), EInvalidOperation);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.SetSize(0, 1), EInvalidOperation);
}

TEST(ImageList, DisabledImagesAreDrawnGreyed) {
  TImageList list;
  list.SetSize(1, 1);
  TBitmap one;
  one.SetSize(1, 1);
  one.Canvas()->SetPixel(0, 0, clBlack);
  list.Add(&one, nullptr);
  TBitmap target;
  target.SetSize(1, 1);
  list.Draw(target.Canvas(), 0, 0, 0, false);
  EXPECT_EQ(target.Image().Pixel(0, 0), 0x7F7F7Fu);
}

TEST(ImageList, TheRegistryFindsListsByNameIgnoringCaseAndForgetsFreedOnes) {
  auto* list = new TImageList(nullptr);
  RegisterImageList(u"GridIndicators", list);
  EXPECT_EQ(FindImageList(u"gridindicators"), list);
  EXPECT_EQ(FindImageList(u"Other"), nullptr);
  list->Free();
  EXPECT_EQ(FindImageList(u"GridIndicators"), nullptr);
  TImageList kept;
  RegisterImageList(u"A", &kept);
  UnregisterImageList(u"a");
  EXPECT_EQ(FindImageList(u"A"), nullptr);
}

TEST(ImageList, ChangeLinksHearEveryChangeUntilEitherSideGoes) {
  struct TListener : TObject {
    Integer Heard = 0;
    TCustomImageList* From = nullptr;
    void Changed(TObject* Sender) {
      ++Heard;
      From = dynamic_cast<TCustomImageList*>(Sender);
    }
  } a, b;
  TBitmap one;
  one.SetSize(1, 1);
  auto* list = new TImageList(nullptr);
  list->SetSize(1, 1);
  TChangeLink first;
  first.OnChange = {&a, &TListener::Changed};
  list->RegisterChanges(&first);
  list->RegisterChanges(&first);
  {
    TChangeLink second;
    second.OnChange = {&b, &TListener::Changed};
    list->RegisterChanges(&second);
    list->Add(&one, nullptr);
    EXPECT_EQ(a.Heard, 1) << "registered twice, heard once";
    EXPECT_EQ(a.From, list);
    EXPECT_EQ(b.Heard, 1);
  }  // the second link goes: the list no longer calls it
  list->Clear();
  EXPECT_EQ(a.Heard, 2) << "emptying the list is a change";
  list->UnRegisterChanges(&first);
  list->Add(&one, nullptr);
  EXPECT_EQ(a.Heard, 2);
  // Registered again so that the freed list has a link to let go of.
  list->RegisterChanges(&first);
  list->Free();
  EXPECT_EQ(first.Sender(), nullptr) << "the freed list left its link";
}

}  // namespace
