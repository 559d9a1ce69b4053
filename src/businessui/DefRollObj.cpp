/*
 * Stores and removes a data-defined roll as one group of records. Flush works outward from the
 * descriptor to the dynamic SQL, the program point and the relation joining them, and Delete takes
 * them down in the reverse order. FDynSQLID and FProgPointID steer both paths, since a null GUID
 * leaves that companion out. The helpers add only the conditions and keys the SQL lacks, so
 * flushing a roll again keeps the entries already there.
 */
#include "businessui/DefRollObj.h"

#include "businessui/BusinessUITexts.h"
#include "core/Persistent.h"
#include "dynsql/DynamicSQLIterators.h"
#include "runtime/QRLGuid.h"

void backend::TStreamForm<businessui::TPackedGuidText>::Write(core::TQvWriter& AWriter, const vcl::TGUID& AValue) {
  AWriter.WriteString(qrl::QRLGuid::Pack(AValue));
}

// Has to mirror Write, one string for each GUID, or the fields that follow in the stream would be
// read from the wrong place.
void backend::TStreamForm<businessui::TPackedGuidText>::Read(core::TQvReader& AReader, vcl::TGUID& AValue) {
  AValue = qrl::QRLGuid::Unpack(AReader.ReadString());
}

namespace businessui {

namespace {

// Alias A is fixed in this text, so the alias entry, the conditions and the key expressions have
// to use the same letter.
constexpr const char16_t* kMainDataSetSQL = u"SELECT {LIMIT} {FIELDS} FROM DefRollData A\r\n{JOIN}\r\n{WHERE}\r\n{ORDERBY}";

/// A condition of dataset 0 over alias "A", added only when the SQL has none with that ID.
dynsql::TQvDynamicSQLConditionDesc* NewCondition(dynsql::TQvDynamicSQLDescriptor& ASQL, const vcl::String& AID) {
  // Null tells the caller that the condition exists and must be left as it is.
  if (ASQL.GetCondition(AID)) return nullptr;
  dynsql::TQvDynamicSQLConditionDesc* condition = ASQL.NewCondition();
  condition->ID = AID;
  condition->DataSet = 0;
  condition->Alias = u"A";
  return condition;
}

void NewKey(dynsql::TQvDynamicSQLDescriptor& ASQL, const vcl::String& AID, const vcl::String& ALabel) {
  if (ASQL.GetKey(AID, 0)) return;
  dynsql::TQvDynamicSQLKeyDesc* key = ASQL.NewKey();
  key->ID = AID;
  // The ID doubles as the column name: Code gives A.Code.
  key->SQL = u"A." + AID;
  key->DisplayLabel = ALabel;
  key->DataSet = 0;
}

}  // namespace

vcl::String TQvDefRollDescriptor::BOCLSIDPacked() const { return qrl::QRLGuid::Pack(FBOCLSID); }
vcl::String TQvDefRollDescriptor::SiteCLSIDPacked() const { return qrl::QRLGuid::Pack(FSiteCLSID); }
vcl::String TQvDefRollDescriptor::DynSQLIDPacked() const { return qrl::QRLGuid::Pack(FDynSQLID); }
vcl::String TQvDefRollDescriptor::ProgPointIDPacked() const { return qrl::QRLGuid::Pack(FProgPointID); }
vcl::String TQvDefRollDescriptor::BitmapIDPacked() const { return qrl::QRLGuid::Pack(FBitmapID); }

void TQvDefRollDescriptor::ClearData() {
  // Both values are copied, not referenced, because the inherited ClearData resets the fields
  // themselves.
  const vcl::String page = FSiteDefaultPage;
  const vcl::Integer position = FSiteDefaultPosition;
  TStreamFields::ClearData();
  FSiteDefaultPage = page;
  FSiteDefaultPosition = position;
}

void TQvDefRollDescriptor::FlushDynamicSQL() {
  dynsql::TQvDynamicSQLIterator iterator(FAppContext);
  std::unique_ptr<dynsql::TQvDynamicSQLDescriptor> sql = iterator.NewSQL(FDynSQLID);
  // Name and system flag are overwritten on each flush, while the dataset, conditions and keys
  // below are filled in only when they are created.
  sql->SetName(FDynSQLName);
  sql->SetSystem(FSystem);
  const vcl::String clsid = BOCLSIDPacked();
  if (!sql->DataSetByName(u"MAIN")) {
    dynsql::TQvDynamicSQLDatasetDesc* main = sql->NewDataSet();
    main->Name = u"MAIN";
    main->SQL = kMainDataSetSQL;
    main->DisplayLabel = FRollUserName;
    dynsql::TQvDynamicSQLAliasDesc* alias = main->NewAlias();
    alias->Alias = u"A";
    alias->CLSID = clsid;
  }
  if (auto* c = NewCondition(*sql, u"ID")) {
    c->Template = u"LKR4PB0W0NEL3DW201C0CX3F40";
    c->Params.Add(u"CLASSID=" + clsid);
  }
  if (auto* c = NewCondition(*sql, u"Code")) c->Template = u"2GH0OO0G2NEL3C5V00CA141B44";
  if (auto* c = NewCondition(*sql, u"Name")) c->Template = u"2KH0OO0G2NEL3C5V00CA141B44";
  if (auto* c = NewCondition(*sql, u"Hidden")) c->Template = u"W25BBPY1QCA4X3HAZSGTA1YEDW";
  // Ties the roll to its own class: Names and Values pair the CLSID column with the quoted packed
  // BOCLSID, which the single-value SQL below compares.
  if (auto* c = NewCondition(*sql, u"CLSID")) {
    c->Caption = SObjectClassCondition;
    c->DataType = dynsql::ctSpecial;
    c->SpecialSubtype = 1;
    c->Params.Add(u"Hidden=True");
    c->Params.Add(u"AlwaysUsed=True");
    c->Params.Add(u"NeverShow=True");
    c->Params.Add(u"Names=CLSID");
    c->Params.Add(u"Values='" + clsid + u"'");
    c->NewKindParams(dynsql::ckSingle)->SQL().Add(u"{ALIAS}.CLSID = {:VALUE}");
  }
  NewKey(*sql, u"Code", SCodeKey);
  NewKey(*sql, u"Name", SNameKey);
  sql->Flush();
}

void TQvDefRollDescriptor::Flush() {
  TStreamFields::Flush();
  const bool hasSQL = FDynSQLID != vcl::GUID_NULL;
  const bool hasPoint = FProgPointID != vcl::GUID_NULL;
  if (hasSQL) FlushDynamicSQL();
  if (hasPoint) {
    dynsql::TQvProgPointIterator points(FAppContext);
    std::unique_ptr<dynsql::TQvProgPointDescriptor> point = points.NewProgPoint(FProgPointID);
    point->Name = FProgPointName;
    point->SetSystem(FSystem);
    point->Flush();
  }
  // A relation needs both ends: without a program point there is nothing to relate the SQL to.
  if (hasSQL && hasPoint) {
    // The relation is addressed by program point first and SQL second, the same pair Delete uses
    // to find it.
    dynsql::TQvProgPointRelationsIterator relations(FAppContext, FProgPointID);
    std::unique_ptr<dynsql::TQvProgPointRelationDescriptor> relation = relations.NewRelation(FDynSQLID);
    relation->SetSystem(FSystem);
    relation->Flush();
  }
}

bool TQvDefRollDescriptor::Delete() {
  // The identifiers come from the fields, so the descriptor has to be loaded first; with both
  // GUIDs null only the descriptor itself is removed.
  if (FProgPointID != vcl::GUID_NULL) {
    dynsql::TQvProgPointDescriptor point(FAppContext);
    // The relation is reached through its program point, so it goes before the point and only if
    // that opens.
    if (point.Open(FProgPointID, backend::TQvTypeOpen::toReadOnly))
      dynsql::TQvProgPointRelationsIterator(FAppContext, FProgPointID).DeleteRelation(FDynSQLID);
    dynsql::TQvProgPointIterator(FAppContext).DeleteProgPoint(FProgPointID);
  }
  if (FDynSQLID != vcl::GUID_NULL) dynsql::TQvDynamicSQLIterator(FAppContext).DeleteSQL(FDynSQLID);
  return TQvPersistCustomDescriptor::Delete(GuidID());
}

void InitializeDefRollObjUnit() {
  core::RegisterPersistentClass(kDefRollDescriptorID, TQvDefRollDescriptor::StaticClass());
}

void FinalizeDefRollObjUnit() { core::UnRegisterPersistentClass(TQvDefRollDescriptor::StaticClass()); }

}  // namespace businessui
