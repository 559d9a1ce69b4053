// Buckets, their conversions, and the basic collection's ownership and notifications.
#include <gtest/gtest.h>

#include <utility>

#include "business/Contain.h"
#include "core/QvError.h"

namespace {

using namespace business;

// A bucket subclass with a key of its own, to see that clones keep their class.
class TNamedBucket : public TQvBucket {
  VCL_CLASS(TNamedBucket, TQvBucket)
 public:
  using TQvBucket::TQvBucket;
  vcl::String GetKey() const override { return u"named:" + AsString(); }

 protected:
  TQvBucket* NewInstance(const TQvVarRec& AData) const override { return new TNamedBucket(AData); }
};

vcl::String ConvertErrorText(const std::function<void()>& AConversion) {
  try {
    AConversion();
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.ErrorCode(), 1001);
    return E.Message();
  }
  return u"(no error)";
}

TEST(Bucket, AFloatKeepsItsFractionExceptAsAnInteger) {
  double v = 2.5;
  TQvBucket b(TQvVarRec::FromExtended(v));
  v = 9;  // the bucket keeps its own copy
  EXPECT_EQ(b.AsExtended(), 2.5);
  EXPECT_EQ(b.AsInteger(), 2);  // to the nearest integer, halves to even
  EXPECT_EQ(b.AsVariant().VarType(), vcl::varDouble);
  EXPECT_EQ(b.AsVariant().AsDouble(), 2.5);
  EXPECT_EQ(b.AsCurrency().Scaled(), 25000);
  EXPECT_EQ(b.AsString(), u"2,5");  // the process's format settings: a decimal comma
  double big = 1e12;
  EXPECT_EQ(ConvertErrorText([&] { TQvBucket(TQvVarRec::FromExtended(big)).AsInteger(); }), u"BucketConvert");
  // Currency holds amounts up to 922 337 203 685 477 either way; beyond them the float is no currency.
  const struct {
    double Value;
    vcl::Int64 Units;  // 0: refused
  } amounts[] = {{922000000000000.0, 9220000000000000000}, {-922000000000000.0, -9220000000000000000},
                 {922337203685477.0, 9223372036854769664},  // the nearest units a double holds
                 {922337203685478.0, 0}, {-922337203685478.0, 0}};
  for (const auto& a : amounts) {
    SCOPED_TRACE(a.Value);
    double amount = a.Value;
    TQvBucket bucket(TQvVarRec::FromExtended(amount));
    if (a.Units != 0)
      EXPECT_EQ(bucket.AsCurrency().Scaled(), a.Units);
    else
      EXPECT_EQ(ConvertErrorText([&] { bucket.AsCurrency(); }), u"BucketConvert");
  }
}

TEST(Bucket, ConversionsOutsideTheTableRaise) {
  TQvBucket yes(TQvVarRec::FromBoolean(true));
  EXPECT_EQ(yes.AsString(), u"true");
  EXPECT_EQ(yes.AsVariant().VarType(), vcl::varBoolean);
  EXPECT_EQ(ConvertErrorText([&] { yes.AsInteger(); }), u"BucketConvert");
  TQvBucket seven(TQvVarRec::FromInteger(7));
  EXPECT_EQ(ConvertErrorText([&] { seven.AsPointer(); }),
            u"BucketConvert not possible to have pointers coded as variant integer");
  EXPECT_EQ(seven.AsCurrency().Scaled(), 70000);
  vcl::Int64 wide = 5;
  EXPECT_EQ(ConvertErrorText([&] { TQvBucket(TQvVarRec::FromInt64(wide)).AsString(); }), u"BucketConvert");
}

TEST(Bucket, TextsAreKeptOrReadWhole) {
  auto text = std::make_unique<std::string>("kr\xE1tk\xFD");  // "krátký" in code page 1250
  TQvBucket shortString(TQvVarRec::FromShortString(*text));
  text.reset();
  EXPECT_EQ(shortString.AsString(), u"krátký");
  const char16_t* wide = u"široký text";
  TQvBucket pw(TQvVarRec::FromPWideChar(wide));
  EXPECT_EQ(pw.AsString(), u"široký text");
  EXPECT_EQ(pw.AsWideString(), u"široký text");
  vcl::String s = u"abc";
  TQvBucket us(TQvVarRec::FromUnicodeString(s));
  s = u"changed";
  EXPECT_EQ(us.AsString(), u"abc");
}

TEST(Bucket, CloneOfAVariantIsIndependent) {
  vcl::Variant v(u"one");
  auto b = std::make_unique<TQvBucket>(TQvVarRec::FromVariant(v));
  std::unique_ptr<TQvBucket> c(b->Clone());
  b.reset();
  EXPECT_EQ(c->AsVariant().AsString(), u"one");
  EXPECT_EQ(c->Owner(), nullptr);
}

TEST(BasicCollection, KeysAreCaseSensitiveAndSortAscending) {
  TQvBasicCollection c;
  for (const char16_t* k : {u"b", u"abc", u"C"}) {
    vcl::String key = k;
    c.Add(new TQvBucket(TQvVarRec::FromUnicodeString(key)));
  }
  EXPECT_NE(c.ItemByKey(u"abc"), nullptr);
  EXPECT_EQ(c.ItemByKey(u"ABC"), nullptr);
  c.Sort();
  EXPECT_EQ(c.First()->AsString(), u"abc");
  EXPECT_EQ(c.Last()->AsString(), u"C");
}

TEST(BasicCollection, BucketsMoveBetweenCollectionsAndLeaveWhenFreed) {
  TQvBasicCollection a, b;
  vcl::String x = u"x", y = u"y";
  TQvBucket* bx = new TQvBucket(TQvVarRec::FromUnicodeString(x));
  TQvBucket* by = new TQvBucket(TQvVarRec::FromUnicodeString(y));
  a.Add(bx);
  a.Add(by);
  b.Add(bx);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(bx->Owner(), &b);
  delete by;  // freed by someone else: it leaves its collection
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Remove(bx), -1);  // not a's: nothing happens
  EXPECT_EQ(b.Count(), 1);
}

// A bucket added or inserted again into the collection that holds it moves there and stands once:
// held twice, the collection would free it twice.
TEST(BasicCollection, ABucketAddedAgainToItsCollectionMovesAndStandsOnce) {
  TQvBasicCollection c;
  TQvBucket* b[3];
  for (int i = 0; i < 3; ++i) c.Add(b[i] = new TQvBucket(TQvVarRec::FromInteger(i)));
  EXPECT_EQ(c.Add(b[0]), 2);
  c.Insert(0, b[1]);
  ASSERT_EQ(c.Count(), 3);
  EXPECT_EQ(c.GetBucket(0), b[1]);
  EXPECT_EQ(c.GetBucket(1), b[2]);
  EXPECT_EQ(c.GetBucket(2), b[0]);
  c.Delete(2);
  EXPECT_EQ(c.IndexOf(b[0]), -1);
}

// A collection importing itself adds one copy of each bucket it held when the import began.
TEST(BasicCollection, ACollectionImportingItselfCopiesEachBucketOnce) {
  TQvBasicCollection c;
  for (int i = 0; i < 2; ++i) c.Add(new TQvBucket(TQvVarRec::FromInteger(i)));
  c.ImportContainer(&c);
  ASSERT_EQ(c.Count(), 4);
  EXPECT_EQ(c.GetBucket(3)->AsInteger(), 1);
  EXPECT_NE(c.GetBucket(3), c.GetBucket(1));
}

TEST(BasicCollection, ClearNotifiesOncePerBucketAndCloneKeepsClasses) {
  struct TWatcher : vcl::TObject {
    int changes = 0;
    void Changed(vcl::TObject*) { ++changes; }
  } watcher;
  TQvBasicCollection c;
  for (int i = 0; i < 3; ++i) c.Add(new TNamedBucket(TQvVarRec::FromInteger(i)));
  std::unique_ptr<TQvCollection> copy(c.Clone());
  c.OnChange = vcl::TNotifyEvent(&watcher, &TWatcher::Changed);
  c.Clear();
  EXPECT_EQ(watcher.changes, 3);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->GetBucket(2)->ClassName(), u"TNamedBucket");
  EXPECT_NE(copy->ItemByKey(u"named:1"), nullptr);
}

// An OnChange handler may free the collection it hears from, in the middle of a Clear or an import
// that would notify it again: the collection is gone, and the operation ends there.
TEST(BasicCollection, AHandlerThatFreesTheCollectionEndsItsClearOrImport) {
  struct TFreeing : vcl::TObject {
    TQvBasicCollection* Doomed = nullptr;
    int Calls = 0;
    void Changed(vcl::TObject*) {
      ++Calls;
      delete std::exchange(Doomed, nullptr);
    }
  };
  TQvBasicCollection source;
  for (int i = 0; i < 3; ++i) source.Add(new TQvBucket(TQvVarRec::FromInteger(i)));
  for (const bool clearing : {true, false}) {
    TFreeing watcher;
    auto* c = new TQvBasicCollection();
    if (clearing)
      for (int i = 0; i < 3; ++i) c->Add(new TQvBucket(TQvVarRec::FromInteger(i)));
    watcher.Doomed = c;
    c->OnChange = vcl::TNotifyEvent(&watcher, &TFreeing::Changed);
    if (clearing)
      c->Clear();
    else
      c->ImportContainer(&source);
    EXPECT_EQ(watcher.Doomed, nullptr);
    EXPECT_GE(watcher.Calls, 1) << (clearing ? "clear" : "import");
  }
  EXPECT_EQ(source.Count(), 3);
}

// An OnBucketNotify handler may free the collection it hears from, or the bucket it hears about, in
// the middle of the step that notifies it: the step ends there, touching neither again. A bucket
// leaving a collection that is freed while it leaves is not freed with it.
TEST(BasicCollection, ABucketHandlerThatFreesWhatItHearsOfEndsTheStep) {
  enum TStep { sAdd, sInsert, sImport, sSetOwner, sMoveIn, sDeleteBucket };
  enum class TFreed { Collection, Bucket };
  struct TCase {
    const char* Name;
    TStep Step;
    TFreed Freed;
    TQvBucketEventType On;
  };
  const TCase cases[] = {
      {"add frees the collection", sAdd, TFreed::Collection, beInsert},
      {"insert frees the collection", sInsert, TFreed::Collection, beInsert},
      {"import frees the collection", sImport, TFreed::Collection, beInsert},
      {"a loose bucket's owner set, the owner freed", sSetOwner, TFreed::Collection, beInsert},
      {"a bucket moved in, its old collection freed as it leaves", sMoveIn, TFreed::Collection, beRemove},
      {"a bucket freed, its collection freed as it leaves", sDeleteBucket, TFreed::Collection, beRemove},
      {"add frees the bucket", sAdd, TFreed::Bucket, beInsert},
      {"insert frees the bucket", sInsert, TFreed::Bucket, beInsert},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* heard = new TQvBasicCollection();  // the collection whose handler frees
    heard->Add(new TQvBucket(TQvVarRec::FromInteger(1)));
    struct TCounter : vcl::TObject {
      int Changes = 0;
      void Changed(vcl::TObject*) { ++Changes; }
    } counter;
    TQvBasicCollection other;  // the collection a moved bucket goes to
    TQvBasicCollection source;
    source.Add(new TQvBucket(TQvVarRec::FromInteger(2)));
    auto* bucket = new TQvBucket(TQvVarRec::FromInteger(3));
    if (c.Step == sMoveIn || c.Step == sDeleteBucket) heard->Add(bucket);
    other.OnChange = vcl::TNotifyEvent(&counter, &TCounter::Changed);
    int calls = 0;
    const TQvBucketEventType on = c.On;
    const TFreed freed = c.Freed;
    heard->SetOnBucketNotify([&, on, freed](TQvBucket* ABucket, TQvBucketEventType AEvent) {
      if (AEvent != on || calls++ > 0) return;
      if (freed == TFreed::Collection)
        delete std::exchange(heard, nullptr);
      else
        delete ABucket;
    });
    TQvBasicCollection* const target = heard;
    switch (c.Step) {
      case sAdd: EXPECT_EQ(target->Add(bucket), -1); break;  // the bucket stands in no list
      case sInsert: target->Insert(0, bucket); break;
      case sImport:
        target->ImportContainer(&source);
        delete bucket;  // not used by an import
        break;
      case sSetOwner: bucket->SetOwner(target); break;
      case sMoveIn: other.Add(bucket); break;
      case sDeleteBucket: delete bucket; break;
    }
    EXPECT_EQ(calls, 1);
    if (c.Freed == TFreed::Bucket) {
      ASSERT_NE(heard, nullptr);
      EXPECT_EQ(heard->Count(), 1);  // only the bucket it held before
    } else {
      EXPECT_EQ(heard, nullptr);
    }
    if (c.Step == sSetOwner) {
      EXPECT_EQ(bucket->Owner(), nullptr);  // its owner is gone
      delete bucket;
    }
    if (c.Step == sMoveIn) {
      ASSERT_EQ(other.Count(), 1);
      EXPECT_EQ(other.GetBucket(0), bucket);
      EXPECT_EQ(bucket->Owner(), &other);
      EXPECT_EQ(counter.Changes, 1);
    }
    delete heard;
  }
}

}  // namespace
