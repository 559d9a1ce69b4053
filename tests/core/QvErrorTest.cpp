/*
 * Pins down how a QvError is built and how other exceptions are turned into one. The tests go from
 * direct creation and formatting to Convert for QvErrors, foreign exceptions and OLE errors, then
 * to the variants that take a new code or the exception being handled. Code, severity, known flag,
 * original message and source are checked separately, because each conversion carries over a
 * different set of them. The expected Czech texts are compared in full, so a changed message
 * constant fails here.
 */
#include "core/QvError.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/Utf.h"

using namespace vcl;
using namespace core;

namespace {

TEST(QvError, CreateStoresCodeInHelpContextAndClearsTheRest) {
  QvError e(1750, SQvClassNotRegistered, esFatal);
  EXPECT_EQ(e.ErrorCode(), 1750);
  EXPECT_EQ(e.HelpContext(), 1750);
  EXPECT_EQ(e.Message(), u"Perzistentní třída není registrována");
  EXPECT_EQ(e.Severity(), esFatal);
  EXPECT_FALSE(e.Known());
  EXPECT_TRUE(e.ExtendedText().empty());
  EXPECT_TRUE(e.OriginalMessage().empty());
  EXPECT_EQ(e.SourceException(), nullptr);
  EXPECT_EQ(e.ClassName(), u"QvError");
  EXPECT_STREQ(e.what(), "Perzistentní třída není registrována");
  // The code and the help context are one value seen through two accessors, so setting the code
  // moves both.
  e.SetErrorCode(9);
  EXPECT_EQ(e.HelpContext(), 9);
}

TEST(QvError, IsFatalDependsOnTheCodeOnly) {
  // Codes 12 and 21 are fatal even with a mild severity, while their neighbours 11, 13, 20 and 22
  // are not fatal even with esFatal. The neighbours would catch a range test put in place of the
  // two single codes.
  const struct { Integer code; TQvErrorSeverity severity; bool fatal; } rows[] = {
      {12, esInformational, true}, {21, esSerious, true}, {12, esFatal, true},
      {11, esFatal, false}, {13, esFatal, false}, {20, esFatal, false}, {22, esFatal, false},
      {1750, esFatal, false}, {0, esFatal, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(QvError(r.code, u"x", r.severity).IsFatal(), r.fatal) << r.code;
}

TEST(QvError, CreateFmtFormatsOrFallsBackToTheRawText) {
  QvError ok = QvError::CreateFmt(1751, SQvWrongStreamClass, esFatal,
                                  {String(u"TQvParameters"), String(u"TQvStringParameter")});
  EXPECT_EQ(ok.Message(),
            u"Nesprávný datový stream. Očekávaná třída: TQvParameters, načtená třída: TQvStringParameter");
  // too few arguments and a wrong kind of argument: the raw format is the message
  QvError few = QvError::CreateFmt(1, u"%s and %s", esSerious, {String(u"a")});
  // A formatting failure must not replace the error being reported, so creation does not throw and
  // the placeholders stay visible.
  EXPECT_EQ(few.Message(), u"%s and %s");
  QvError kind = QvError::CreateFmt(1, u"%d", esSerious, {String(u"a")});
  EXPECT_EQ(kind.Message(), u"%d");
  EXPECT_EQ(kind.Severity(), esSerious);
}

TEST(QvError, IntegerRangeMessagesTakeMethodNameAndValue) {
  // 5000000000 exceeds 2147483647, the largest 32-bit Integer, so the value has to travel as Int64
  // to appear undamaged in the text.
  QvError e = QvError::CreateFmt(qeIntegerRange, SQvIntegerSetAsInt64, esFatal,
                                 {String(u"TQvIntegerParameter.SetAsInt64"), String(u"Pocet"), Int64(5000000000)});
  EXPECT_EQ(e.Message(),
            u"Metoda TQvIntegerParameter.SetAsInt64:\r\nDo parametru \"Pocet\" nelze zapsat hodnotu typu "
            u"\"Int64\", která obsahuje větší hodnotu, než se vejde do typu Integer (5000000000).");
}

TEST(QvError, ConvertOfAQvErrorKeepsItsIdentityAndFlags) {
  QvError inner = QvError::ConvertTo(EConvertError(u"bad number"), 1301, SQvParamAssign, esSerious);
  inner.SetKnown(true);
  inner.SetExtendedText(u"more");
  // The chain now has three levels: outer, inner and the conversion error. The original message
  // comes from the lowest, while code, text, severity and flags come from inner.
  QvError outer = QvError::Convert(inner);
  EXPECT_EQ(outer.ErrorCode(), 1301);
  EXPECT_EQ(outer.Message(), u"Chyba v přiřazení parametru");
  EXPECT_EQ(outer.Severity(), esSerious);
  EXPECT_EQ(outer.OriginalMessage(), u"bad number");  // the bottom of the chain
  EXPECT_TRUE(outer.Known());
  EXPECT_EQ(outer.ExtendedText(), u"more");
  // The source is held as a plain pointer to the very object passed in, so inner has to outlive
  // any use of it through outer.
  EXPECT_EQ(outer.SourceException(), &inner);

  // a QvError created directly has no original message to pass on
  QvError direct(7, u"direct", esInformational);
  EXPECT_TRUE(QvError::Convert(direct).OriginalMessage().empty());
}

TEST(QvError, ConvertOfForeignExceptions) {
  // The rows own their exceptions through base pointers, which keeps the dynamic type that Convert
  // names in the message. The bad_alloc row shows a standard exception reported under a platform
  // name with a fixed text.
  const struct { const std::exception* e; const char16_t* message; const char16_t* original; } rows[] = {
      {new EConvertError(u"x"), u"Nastala chyba (EConvertError): x", u"x"},
      {new EReadError(u"Stream read error"), u"Nastala chyba (EReadError): Stream read error", u"Stream read error"},
      {new std::runtime_error("boom"), u"Nastala chyba (std::runtime_error): boom", u"boom"},
      {new std::bad_alloc(), u"Nastala chyba (EOutOfMemory): Out of memory", u"Out of memory"},
  };
  for (const auto& r : rows) {
    QvError q = QvError::Convert(*r.e);
    EXPECT_EQ(q.ErrorCode(), 0);
    EXPECT_EQ(q.Severity(), esFatal);
    EXPECT_EQ(q.Message(), r.message);
    EXPECT_EQ(q.OriginalMessage(), r.original);
    EXPECT_FALSE(q.Known());
    // Deleted after the last check on q. The virtual destructor of std::exception makes deleting
    // through the base pointer correct.
    delete r.e;
  }
}

TEST(QvError, ConvertOfOleErrors) {
  // A help context of 4711 becomes the error code and the message stays as it is. Without one, the
  // case below gets code 10 and a prefix.
  QvError withContext = QvError::Convert(EOleError(u"Class not registered", 4711));
  EXPECT_EQ(withContext.ErrorCode(), 4711);
  EXPECT_EQ(withContext.Message(), u"Class not registered");
  EXPECT_EQ(withContext.Severity(), esFatal);
  QvError without = QvError::Convert(EOleError(u"Member not found"));
  EXPECT_EQ(without.ErrorCode(), 10);
  EXPECT_EQ(without.Message(), u"Chyba OLE Member not found");
}

TEST(QvError, ConvertToFmtCopiesFlagsAndFormats) {
  QvError src(5, u"src", esInformational);
  src.SetKnown(true);
  // The known flag comes from src; code, severity and text come from the arguments, so 5 and "src"
  // do not show up in the result.
  QvError q = QvError::ConvertToFmt(src, 9, u"%s/%d", esSerious, {String(u"a"), 3});
  EXPECT_EQ(q.Message(), u"a/3");
  EXPECT_TRUE(q.Known());
  EXPECT_EQ(q.ErrorCode(), 9);
  QvError raw = QvError::ConvertToFmt(src, 9, u"%s/%d", esSerious, {});
  EXPECT_EQ(raw.Message(), u"%s/%d");
}

TEST(QvError, ConvertCurrentInsideAHandler) {
  try {
    throw EConvertError(u"y");
  } catch (...) {
    QvError q = QvError::ConvertCurrent();
    EXPECT_EQ(q.Message(), u"Nastala chyba (EConvertError): y");
    // Unlike Convert with a named exception, the result keeps no pointer to the exception being
    // handled.
    EXPECT_EQ(q.SourceException(), nullptr);
  }
  try {
    // An int is not derived from std::exception, so there is no class name or text to read and a
    // generic one is expected.
    throw 42;
  } catch (...) {
    QvError q = QvError::ConvertCurrent();
    EXPECT_EQ(q.ErrorCode(), 0);
    EXPECT_EQ(q.Message(), u"Nastala chyba (Exception): Unknown exception");
  }
}

TEST(QvError, HiddenErrorIsAQvError) {
  try {
    // Caught by reference to the base, so the object is not sliced and still reports its own class
    // name.
    throw QvHiddenError(3, u"quiet", esInformational);
  } catch (const QvError& e) {
    EXPECT_EQ(e.ClassName(), u"QvHiddenError");
    EXPECT_EQ(e.ErrorCode(), 3);
  }
}

}  // namespace
