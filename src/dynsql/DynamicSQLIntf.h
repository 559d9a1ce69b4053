// The contract between this system and the dynamic-SQL engine that the hosting application supplies:
// the engine builds a running query from a stored descriptor, fills the marks of a dataset's SQL
// ("{FIELDS}", "{JOIN}", "{WHERE}", "{ORDERBY}" ...) and keeps one condition link per condition a
// user can fill and one order link per offered sorting. This system reaches an engine through a
// dataset factory's event (DynamicSQLDataSetFactory.h) or as an argument, and calls only the
// operations declared here; an engine implements them (its further operations are its own).
//
// Beside the engine's interfaces the unit holds the building blocks of a condition's final SQL
// (IQvFinalSQL, IQvFullTextConditionFinalSQL, IQvFullTextConditionOnWord), the wildcard
// conversion ConvertWildCards, and the captions of the date filters the engine offers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
class TDataSet;
class TObject;
}  // namespace vcl
namespace core {
class TQvParameter;
class TQvParameters;
}  // namespace core
namespace business {
struct IQvPersistAction;
}

namespace dynsql {

/// The kinds of a condition (ordinals are stored).
enum TQvDynSQLConditionKind : uint8_t { ckUnknown, ckSingle, ckRange, ckList, ckLink, ckSpecial, ckNull };

/// The value types of a condition (ordinals are stored).
enum TQvDynamicConditionDataType : uint8_t {
  ctString, ctInteger, ctExtended, ctDateTime, ctBoolean, ctSpecial, ctDynUserSQL
};

enum TQvDynamicSqlStateType : uint8_t { dsLoading, dsSaving, dsClearing };
enum TQvDateFromToFilterType : uint8_t {
  dftftSpecifiedDates, dftftOwnSetting, dftftActualYear, dftftLastYear, dftftActualMonth, dftftLastMonth,
  dftftActualWeek, dftftLastWeek, dftftActualQuarter, dftftLastQuarter, dftftYesterday, dftftToday,
  dftftActualFiscalYear, dftftLastFiscalYear, dftftInLastYear
};
enum TQvDateFilterType : uint8_t { dftSpecifiedDates, dftOwnSetting, dftYesterday, dftToday };
/// Whether a condition goes into the WHERE part or into a join.
enum TQvConditionLinkTarget : uint8_t { cltWhere, cltJoin };
/// What a child condition link tells its parent.
enum TQvChildOperation : uint8_t { cnInsert, cnRemove, cnChange, cnDataChange };
/// The direction of an order link; okNone = not used.
enum TQvOrderKind : uint8_t { okNone, okAscending, okDescending };

struct TQvDateFromToFilterDescription {
  const char16_t* Text;
  TQvDateFromToFilterType Code;
};
struct TQvDateFilterDescription {
  const char16_t* Text;
  TQvDateFilterType Code;
};

/// The from-to date filters in the order they are offered.
extern const std::array<TQvDateFromToFilterDescription, 15> DateFromToFilterDescriptions;
/// The single-date filters in the order they are offered.
extern const std::array<TQvDateFilterDescription, 4> DateFilterDescriptions;

/// One condition of a running dynamic SQL, with the values a user entered. The operations the final
/// SQL of a condition needs.
struct IQvConditionLink : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{05DEA2AD-E516-43E3-AD4F-CF2B5BA2C4DF}");
  /// The entered values as a parameter list whose names are the placeholders ("{:VALUE}",
  /// "{:HIGH}" ...); owned by the link.
  virtual core::TQvParameters* GetValuesParams() = 0;
  virtual TQvDynamicConditionDataType GetDataType() = 0;
  virtual vcl::Integer GetSpecialSubtype() = 0;
  /// The link's bag of settings ("{OPTION}", "{FULLTEXTON}" as members); owned by the link.
  virtual core::TQvParameter* GetValueBag() = 0;
  /// Whether "*" and "?" in the values are a user's wildcards for LIKE.
  virtual bool GetConvertWildChars() = 0;
  /// Whether the condition offers the extended (full-text) search.
  virtual bool SupportFulltext() = 0;
  /// The escape and phrase characters of the extended search; #0 for none.
  virtual vcl::Char GetFulltextEscapeChar() = 0;
  virtual vcl::Char GetFulltextPhraseChar() = 0;
  /// Whether values are compared upper-cased.
  virtual bool GetDoUpper() = 0;
  virtual TQvDynSQLConditionKind GetUsedKind() = 0;
  /// The upper date of a range, raised so that the whole last day is included, as an SQL text.
  virtual vcl::String GetDateToValueHighIncreased() = 0;
  /// Whether string values need the national-literal prefix of the database engine.
  virtual bool IsNeedNationalConstPrefix() = 0;

 protected:
  ~IQvConditionLink() = default;
};

/// One offered sorting of a running dynamic SQL.
struct IQvOrderLink : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{31A68516-EBDC-4E77-BF13-5BDD4C66867B}");
  virtual TQvOrderKind GetUsedKind() = 0;
  virtual void SetUsedKind(TQvOrderKind Value) = 0;
  virtual vcl::String GetID() = 0;
  /// The place of the link in the ORDER BY (-1: none).
  virtual vcl::Integer GetOrder() = 0;
  virtual void SetOrder(vcl::Integer Value) = 0;
  /// The field name a sort request named the link by ("" when none).
  virtual vcl::String GetTemporarySortFieldName() = 0;
  virtual void SetTemporarySortFieldName(const vcl::String& Value) = 0;

 protected:
  ~IQvOrderLink() = default;
};

/// A running dynamic SQL.
struct IQvDynamicSQL : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E1FE321F-E25F-4FB6-9FF7-175668B576EE}");
  /// The persistence action of the dataset at AIndex.
  virtual vcl::IPtr<business::IQvPersistAction> GetSQLAction(vcl::Integer AIndex) = 0;
  /// The index of ADataset among the dynamic SQL's datasets; -1 when it is none of them.
  virtual vcl::Integer IndexOfDataSet(const vcl::TDataSet* ADataset) = 0;
  virtual bool GetSortedByObjectKey() = 0;
  virtual void SetSortedbyObjectKey(bool Value) = 0;
  virtual void SetSortObjectKeyName(const vcl::String& Value) = 0;
  /// The dataset of that name; nullptr when none.
  virtual vcl::TDataSet* DataSetByName(const vcl::String& AName) = 0;
  virtual bool SupportsObjectKeySorting() = 0;
  virtual bool GetPreferSortedByObjectKey() = 0;
  virtual vcl::Integer GetOrderCount() = 0;
  virtual vcl::IPtr<IQvOrderLink> GetOrders(vcl::Integer AnIndex) = 0;

 protected:
  ~IQvDynamicSQL() = default;
};

/// Hands out the dynamic SQL of a dataset factory (Sender is nullptr when the factory asks).
using TQvOnGetDynamicSQLEvent = std::function<vcl::IPtr<IQvDynamicSQL>(vcl::TObject* Sender)>;
/// Lets a handler change an SQL fragment (the WHERE part) an engine made.
using TQvCreateSQLFragmentEvet = std::function<void(vcl::String& ASQLFragment)>;
/// Lets a handler change the ORDER BY part an engine made.
using TQvCreateSQLOrderByEvet = std::function<void(vcl::String& ASQLFragment)>;
/// Answers the caption a condition link shows.
using TQvConditionLinkGetCaptionEvent = std::function<vcl::String(const vcl::IPtr<IQvConditionLink>& AConditionLink)>;

// The engine's further parts, known to this system by identity only: a caller may ask an engine's
// object for them (Supports) and pass them on, and no code here calls an operation of theirs. An
// operation is declared when a caller here starts to need it.

/// Produces the WHERE and ORDER BY parts of a dataset's SQL from the links of a dynamic SQL.
struct IQvDynamicSQLResolver : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{46C8CB78-0E54-4010-809D-1E251314EC76}");

 protected:
  ~IQvDynamicSQLResolver() = default;
};

/// Carries the business rules of one dynamic SQL: messages, formatting and checks of link values.
struct IQvDynamicSQLController : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9BCA2102-B3A4-11D3-9852-005004634BC3}");

 protected:
  ~IQvDynamicSQLController() = default;
};

/// Keeps temporary selections of object identifiers that a condition can refer to.
struct IQvSelectionManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E1710DE9-3C56-4C39-A544-0B641C0D0243}");

 protected:
  ~IQvSelectionManager() = default;
};

/// Turns one word of an extended search into SQL through a template.
struct IQvFullTextConditionOnWord : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{96EF0B3C-022C-4DC8-8756-40C222F3E88D}");
  /// The template with every occurrence of the replace mark (letter case ignored) replaced by AWord
  /// as a string literal of the current database engine (national prefix, apostrophes, inner
  /// apostrophes doubled).
  virtual vcl::String Complete(const vcl::String& AWord) = 0;
  virtual vcl::String GetTemplate() = 0;
  virtual void SetTemplate(const vcl::String& AValue) = 0;
  virtual vcl::String GetReplaceMark() = 0;
  virtual void SetReplaceMark(const vcl::String& AValue) = 0;

 protected:
  ~IQvFullTextConditionOnWord() = default;
};

/// Turns a whole extended-search expression into SQL.
struct IQvFullTextConditionFinalSQL : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B452DBB9-6176-4A12-9A0A-14EA0D2F1E97}");
  /// Converts AFullTextCond with ATemplate (see FullTextCondition.h). True with the SQL in AParsed,
  /// or False with the reason in AError; never raises.
  virtual bool Process(const vcl::String& ATemplate, const vcl::String& AFullTextCond, const vcl::String& AEscape,
                       const vcl::String& APhrase, vcl::String& AParsed, vcl::String& AError, bool ADoUpper) = 0;
  virtual vcl::IPtr<IQvFullTextConditionOnWord> GetOnWord() = 0;
  virtual void SetOnWord(const vcl::IPtr<IQvFullTextConditionOnWord>& AValue) = 0;

 protected:
  ~IQvFullTextConditionFinalSQL() = default;
};

/// Produces the final SQL text of one condition (FinalSQL.h).
struct IQvFinalSQL : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4003891C-5539-4661-BE63-8FD97AD4DF9B}");
  /// AResult holds the condition's SQL fragment on entry and its final text on return.
  virtual void ProcessValues(vcl::String& AResult, bool AIgnoreCase) = 0;
  /// AText with its ##CASE and ##CASEOR macros expanded by the values of AValues.
  virtual vcl::String ExpandCaseOrMacro(const vcl::String& AText, const core::TQvParameters* AValues,
                                        bool AnUpperCase) = 0;
  virtual vcl::IPtr<IQvConditionLink> GetConditionLink() = 0;
  virtual void SetConditionLink(const vcl::IPtr<IQvConditionLink>& ALink) = 0;

 protected:
  ~IQvFinalSQL() = default;
};

/// A user's search pattern with "*" and "?" as a LIKE pattern with "~" as its escape character:
/// apostrophes doubled, "~" dropped, "_" and "%" escaped, then "*" -> "%" and "?" -> "_". A value
/// that is not blank and starts and ends with an apostrophe keeps those two around the result.
vcl::String ConvertWildCards(const vcl::String& AValue);

}  // namespace dynsql
