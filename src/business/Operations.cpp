/*
 * Decides whether the current login may perform an operation on a security point, and keeps the
 * captions under which operations are shown. An operation is identified by a GUID; the security
 * point, found through the context's central cache, turns it into a position, the position becomes
 * one bit of an access mask, and the security manager answers for login, point and mask. That
 * answer then travels in a parameter array through a script hook, which may change it before it is
 * returned. The captions sit in one process-wide table that start-up builds from a constant list
 * and shutdown releases; further captions can be registered in between.
 */
#include "business/Operations.h"

#include <memory>
#include <utility>
#include <vector>

#include "backend/TCPComm.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLObjects.h"

namespace business {

namespace {

// One built-in operation. The table of these rows is the source for start-up alone; look-ups go to
// the caption table built from it, so a caption registered later takes effect without touching a
// row.
struct TOperationRow {
  // The table is constexpr, so GuidOf turns the text into a GUID at compile time and start-up only
  // has to pack it. The value is the operation's identity for look-ups and must be distinct
  // between rows.
  vcl::TGUID Guid;
  // Text for display, not a key: captions repeat, as "Schválit" does on two rows with different
  // GUIDs. Look an operation up by its GUID.
  const char16_t* Caption;
  // When true, InitializeOperationsUnit leaves the row out of the Slovak build. OperationCaption
  // then answers SOperationUndefined for that GUID unless someone registers a caption for it.
  bool CzechAndSwissOnly;
};

// The operations the platform knows, in the order they are registered.
constexpr TOperationRow kOperations[] = {
    {vcl::GuidOf("{2141A86D-8185-4330-8C49-FE0406B41996}"), u"Spustit", false},
    {vcl::GuidOf("{7492C553-8004-416E-A662-07F53A3D4AA5}"), u"Opravit", false},
    {vcl::GuidOf("{853C304B-9B54-43F6-8D3E-ECC993361843}"), u"Tisknout", false},
    {vcl::GuidOf("{A2169880-AB0C-49A7-9F2E-CE13450568DF}"), u"Exportovat", false},
    {vcl::GuidOf("{20F299B4-5B47-4515-87E6-7A7F58B407A4}"), u"Vymazat", false},
    {vcl::GuidOf("{FF29BFCA-B8FC-4ED1-BDC9-F1293E123EC5}"), u"Přidat", false},
    {vcl::GuidOf("{4A9CD1C9-4A89-4EF6-9DE2-ABF36EE9E369}"), u"Obnovit", false},
    {vcl::GuidOf("{7CD9DC85-283B-4355-BCE3-4410FFF83764}"), u"Zrušit uzavření", false},
    {vcl::GuidOf("{7E03156D-61EF-429D-B677-D3A3AE2ADBE7}"), u"Uzavřít", false},
    {vcl::GuidOf("{ED731D3A-B60C-418D-B58F-F1D8023C1E99}"), u"Generovat", false},
    {vcl::GuidOf("{E124B039-BB2E-44BF-ADCE-C4044C9888B3}"), u"Propojit", false},
    {vcl::GuidOf("{A86790AC-4C98-4672-9522-A80800B58B07}"), u"Vymazat z historie", false},
    {vcl::GuidOf("{0AF5EA14-2F8A-4755-B084-BA9E82FABEB1}"), u"Přiřadit", false},
    {vcl::GuidOf("{3A3CC583-3EBD-4D82-8715-91D304543FF2}"), u"Skupinovat - rozdělit", false},
    {vcl::GuidOf("{2F316D3A-6651-47B9-8CB4-B8F8A768D8D3}"), u"Skupinovat - přesunout", false},
    {vcl::GuidOf("{913B712A-36D6-4887-9703-455B4C59455B}"), u"Vyrovnat souvztažnou skupinu", false},
    {vcl::GuidOf("{C97292EF-6147-4949-99B1-8164934275E6}"), u"Zrušit vyrovnání souvztažné skupiny", false},
    {vcl::GuidOf("{8515E9FA-ABDB-4FBA-AC85-A974307E68B1}"), u"Auditovat", false},
    {vcl::GuidOf("{67B2BEA0-09D7-4E97-9B53-7CD04D53C2D3}"), u"Odauditovat", false},
    {vcl::GuidOf("{5DE65108-365D-41C5-A87C-93733453D740}"), u"Vracet do žádostí", false},
    {vcl::GuidOf("{253930D9-2AC0-4551-BF48-31E0C57DADF9}"), u"Zaúčtovat", false},
    {vcl::GuidOf("{21CDDFDB-062D-411A-A104-4266DA6EE26F}"), u"Zrušit zaúčtování", false},
    {vcl::GuidOf("{34CBAFD9-66A9-46C4-8DE4-18F24B111AF6}"), u"Vytvoření platebního příkazu", false},
    {vcl::GuidOf("{E57D7DE7-F74D-4951-8566-980E16E055DE}"), u"Generování žádostí o platební příkazy", false},
    {vcl::GuidOf("{9F1F1261-EA64-4FC2-AB6A-40D37A94FB2E}"), u"Povolit opravu čísla bankovního účtu partnera v průvodci Generování žádostí o platební příkazy", false},
    {vcl::GuidOf("{2E2FBED5-5F11-4926-A999-C97714A5D5AB}"), u"Generovat hromadně", false},
    {vcl::GuidOf("{D8D3CF7F-8F52-4C56-8D87-D7ABBDB33F77}"), u"Přeúčtovat", false},
    {vcl::GuidOf("{C7D2D450-D55C-421D-AA63-CDFE063BBBCD}"), u"Vytvořit revizi", false},
    {vcl::GuidOf("{63670713-4123-45F8-9D71-77778DE0EEAD}"), u"Prohlížet a tisknout revize", false},
    {vcl::GuidOf("{41550EB7-C457-4B52-A9CD-AAEA516A67F0}"), u"Změnit popis revize", false},
    {vcl::GuidOf("{241994CE-17D2-4701-A1BE-EBA198DA7FC1}"), u"Vymazat revizi", false},
    {vcl::GuidOf("{ECE08A19-0099-4162-81AD-3A1D3E4ADB19}"), u"Odstranit zdrojové kódy", false},
    {vcl::GuidOf("{0E3FCE6C-7DE5-4BF6-B1F4-B20E8F6AF7A0}"), u"Exportovat balíčky skriptů", false},
    {vcl::GuidOf("{60BCAD0F-A2C1-4747-9E87-6B0FD2AEFCD7}"), u"Zkompilovat skript", false},
    {vcl::GuidOf("{7ADE0B12-EEF4-4FB4-9321-83CC47489344}"), u"Připojit / odpojit vychystávací pozici", false},
    {vcl::GuidOf("{C3CFF4B1-3320-48C7-ABE9-2FBEEE1FED00}"), u"Exportovat B2B", false},
    {vcl::GuidOf("{4773E9C1-8E42-4C9A-B859-97D82AE739CD}"), u"Importovat B2B", false},
    {vcl::GuidOf("{F82CFDE7-63B3-4194-B8FB-6B58D4E8E886}"), u"Expertní import", false},
    {vcl::GuidOf("{29898A62-9B0B-44D7-A58C-B6567F67C244}"), u"Schválit", false},
    {vcl::GuidOf("{2ADCA0EB-E3C2-4D05-A160-14401A54EF70}"), u"Zrušit schválení", false},
    {vcl::GuidOf("{1C20DE69-849A-4E43-AC1E-D465720BA236}"), u"Zobrazit zdroje", false},
    {vcl::GuidOf("{AA19DA33-7BBE-4B41-B6EC-EED576ECC582}"), u"Zobrazit finanční plán", false},
    {vcl::GuidOf("{0C220D76-48FB-4C51-B256-21D37D2A6520}"), u"Měnit finanční plán", false},
    {vcl::GuidOf("{C780A1AD-7212-49B3-8453-5DF4F19B4B47}"), u"Zobrazit kontrolní body", false},
    {vcl::GuidOf("{C985D3CD-F50E-432A-BBDD-E384F9402835}"), u"Připojit přílohy", false},
    {vcl::GuidOf("{086192BF-B5E7-4F18-B6EB-AA1764404F7F}"), u"Odpojit přílohy", false},
    {vcl::GuidOf("{7E1807E0-A9A7-4002-A718-EDC418A39960}"), u"Fakturovat", false},
    {vcl::GuidOf("{DACB4EE4-95C0-4137-983A-0D233AC616D3}"), u"Měnit počátky účtů v jakémkoliv období", false},
    {vcl::GuidOf("{BB0B16F9-85BC-4E39-BA1B-E564421B6816}"), u"Měnit vyrobené množství", false},
    {vcl::GuidOf("{DB8A9895-F3AC-4426-AE0F-339809B81E54}"), u"Vykonat", false},
    {vcl::GuidOf("{C717599C-54B9-4AC7-A91D-282E5967B109}"), u"Meta informace", false},
    {vcl::GuidOf("{9B1E1ED7-A2B4-4AE4-BF08-1B242E42DF7A}"), u"App screen", false},
    {vcl::GuidOf("{2372C7CF-E637-4F2B-B85C-EB7582578858}"), u"Nastavení", false},
    {vcl::GuidOf("{23344C41-DC24-4D56-87E6-6B4BE8A4B4FD}"), u"Open API dokumentace", false},
    {vcl::GuidOf("{193056C0-38F8-4DFF-BBB1-67947065849B}"), u"ZEFA dokumentace", false},
    {vcl::GuidOf("{5EC769CE-8735-4A79-A468-B2286F483688}"), u"Získat informace o aktuálním uživateli", false},
    {vcl::GuidOf("{8951E526-57AE-4690-87AE-0E92446C8287}"), u"Vystavit přihlašovací token", false},
    {vcl::GuidOf("{C0C6894E-6988-4426-AB0C-E51CB14B7394}"), u"Obnovit přihlašovací token", false},
    {vcl::GuidOf("{3898B820-B059-4E35-9421-3C90562CB281}"), u"Změnit přihlašovací údaje", false},
    {vcl::GuidOf("{DF2A6409-EECD-4191-AD85-BC71D1B2D270}"), u"Získat dynsql definice", false},
    {vcl::GuidOf("{1CE755C3-9D7F-4072-977E-6DAC98A64DCB}"), u"Vykonat dynsql", false},
    {vcl::GuidOf("{9B8ED6DF-6AB4-42CD-BC3C-6C9C9172A7B5}"), u"Použít importovací manažer", false},
    {vcl::GuidOf("{9A49214D-1FD7-457F-86C5-551CD98A8F48}"), u"Získat uptime serveru", false},
    {vcl::GuidOf("{F4DAD46C-7E94-42A2-98D6-725546B1F56B}"), u"Získat informace z poolu", false},
    {vcl::GuidOf("{5ACE8F54-5D53-450A-A680-1567FFC74325}"), u"Vyprázdnit pool", false},
    {vcl::GuidOf("{C04DC31F-7204-444F-B3F1-22450C52210B}"), u"Použít sessions", false},
    {vcl::GuidOf("{992E4F0E-721A-4585-B7D6-9FB0A535AB2D}"), u"Získat", false},
    {vcl::GuidOf("{166BC90F-C632-4CB1-B64B-F318175D3C96}"), u"Zahájit", false},
    {vcl::GuidOf("{D72606BA-59AF-47B2-B5E9-7D8CC79FE1C1}"), u"Zrušit", false},
    {vcl::GuidOf("{4395D1D2-4192-4368-86A4-9D65E90C5B77}"), u"Ukončit", false},
    {vcl::GuidOf("{69F4C900-98D6-4816-BDCD-95F0521AF243}"), u"Vynulovat skutečný počet", false},
    {vcl::GuidOf("{8DA8861A-CDE6-4CE8-9948-3C364CFB1E93}"), u"Opravovat řádky", false},
    {vcl::GuidOf("{B74B8C3E-3F90-43D2-BF92-DD9CE7945F0F}"), u"Souhrnně zaúčtovat", false},
    {vcl::GuidOf("{E8604958-6A9A-48B2-9949-673E56466248}"), u"Generování kurzových rozdílů", false},
    {vcl::GuidOf("{D7D59740-3186-4994-9522-EEB112723FBE}"), u"Přidat cenu", false},
    {vcl::GuidOf("{7350FA73-F142-4582-B9D7-CDD97730179B}"), u"Vymazat cenu", false},
    {vcl::GuidOf("{7E50DFF9-82C2-4FA9-AAF9-18410C817A31}"), u"Akceptovat změnu ceny", false},
    {vcl::GuidOf("{9DC758B7-B78B-46EB-AF33-01736F97644D}"), u"Měnit cenu", false},
    {vcl::GuidOf("{4C3E432F-3A28-4679-B568-398E436827B7}"), u"Měnit nabízení všem", false},
    {vcl::GuidOf("{01E8CF28-B93C-45CD-89EF-4DAE19B7CAD6}"), u"Nastavit e-banking", false},
    {vcl::GuidOf("{818B18D5-EE8A-41D1-9F8E-25F987BAD54B}"), u"Odeslat plat.příkaz e-bankingem", false},
    {vcl::GuidOf("{34C9A485-3A17-48EC-9E8F-0C00959A422C}"), u"Přijmout bank.výpis e-bankingem", false},
    {vcl::GuidOf("{85AF3068-1BB3-4BB3-8DAC-6E6262ABAC6D}"), u"Zobrazení souvislostí", false},
    {vcl::GuidOf("{E77031A5-3489-4453-9E2A-7F86F14D60A5}"), u"Použít funkci SQLSelect/QvSQLSelect", false},
    {vcl::GuidOf("{29B20004-24C2-42D1-986E-CA092D48050C}"), u"Vidět nákupní ceny", false},
    {vcl::GuidOf("{291D8680-F10B-4776-888E-4F4F747570F9}"), u"Modifikovat definovatelné panely", false},
    {vcl::GuidOf("{C514B726-C989-444B-92BF-7F56C291AE8F}"), u"Kopírovat seznam do schránky / exportovat seznam", false},
    {vcl::GuidOf("{43D60150-1889-4CC2-BF56-935BDC5EF288}"), u"Modifikovat pojmenované masky pro formátování desetin. čísel", false},
    {vcl::GuidOf("{F5EF7996-EBEC-46AD-9600-B90AF674D87D}"), u"Opravovat dodavatele", false},
    {vcl::GuidOf("{9401B2A0-B2DE-4280-8B5E-B4CA80E82B2F}"), u"Opravovat odběratele", false},
    {vcl::GuidOf("{C08139D7-993D-4868-A7C3-F6848394F55B}"), u"Opravovat náhrady", false},
    {vcl::GuidOf("{4A2C91C5-E645-4B65-9231-78DC16833401}"), u"Import", false},
    {vcl::GuidOf("{5B4B5BF3-E3A8-4362-ADCA-6DA1DC5CC89D}"), u"Měnit prodejní a nákupní cenu na dokladech", false},
    {vcl::GuidOf("{9C1288B2-856D-4768-BADE-AE637CFBED6A}"), u"Měnit nastavení slev na dokladech", false},
    {vcl::GuidOf("{0D723AD1-7A20-4637-AC66-A3BA303C8D38}"), u"Slučovat a osamostatňovat firmy", false},
    {vcl::GuidOf("{89BD90EC-DEB2-4898-A609-80AA3E48DD08}"), u"Opravit zásadně", false},
    {vcl::GuidOf("{8E89A34A-D2F6-42B1-BB20-7CD72BF93F6D}"), u"Opravit drobně", false},
    {vcl::GuidOf("{144E1AFF-3C9A-4F8C-B124-7B99167DE06A}"), u"Editace historie položek", false},
    {vcl::GuidOf("{C9306D79-851F-4E71-93C5-0B389527F386}"), u"Vystavit dlužníkům po splatnosti", false},
    {vcl::GuidOf("{ACE53A16-18FB-4B8B-8DE4-08C8AEFC26EA}"), u"Aktualizovat splátky", false},
    {vcl::GuidOf("{8241C25D-88E8-4362-B0D3-796376F1A31D}"), u"Vytvářet a rušit globální a sdílené definice omezení", false},
    {vcl::GuidOf("{E5E7DF6B-6062-48F0-9ED2-3E71572EBC54}"), u"Na záložce Omezení dovolit pouze jednoduchý režim (Méně funkcí)", false},
    {vcl::GuidOf("{88032780-13E0-4B3C-9C19-C62A208AD58D}"), u"Na záložce Omezení dovolit export a import definic", false},
    {vcl::GuidOf("{E118B547-75C5-4255-BE81-5196AE5A8676}"), u"Na záložce Omezení moci zobrazit statistiky použití", false},
    {vcl::GuidOf("{8B7D7E33-77B8-469E-BCFB-5BAFE33E3214}"), u"Použít funkci SQLUpdate", false},
    {vcl::GuidOf("{A576BD3A-0349-499F-B792-404D7011EFFB}"), u"Čerpat nezaplacené Zálohové listy", false},
    {vcl::GuidOf("{683B085C-F787-40C5-B466-B4E54C58CB15}"), u"Kopírovat data uživatelských položek", false},
    {vcl::GuidOf("{763AC4C7-27D7-44BE-B2CB-E787215B8148}"), u"Vidět osobní údaje zaměstnanců", false},
    {vcl::GuidOf("{2D09AE91-43DA-4F47-96D8-9D8029352DB1}"), u"Modifikovat seznam sloupců", false},
    {vcl::GuidOf("{C406BC11-AFA1-4048-9B56-C7CFAA5783A5}"), u"Vytvářet a rušit globální definice sloupců", false},
    {vcl::GuidOf("{4353D408-61FA-4133-A8B1-067749A868FF}"), u"Měnit formátování systémových sloupců", false},
    {vcl::GuidOf("{1F898536-6D5C-4EFB-AAEE-593E12BDC584}"), u"Termíny - měnit vše", false},
    {vcl::GuidOf("{4EC858D1-7146-484F-AF61-5C0C7242E88E}"), u"Termíny - měnit nerealizované", false},
    {vcl::GuidOf("{693FBE24-E75C-443F-AA62-E63185551CAF}"), u"Termíny - měnit datum reálného termínu", false},
    {vcl::GuidOf("{6C1CE6DF-96A2-462F-BDB1-A92930DA81CB}"), u"Měnit umístění skladové karty ve skl. menu", false},
    {vcl::GuidOf("{077F9FC4-82E3-4078-AF2B-2B0AEC48F1B9}"), u"Měnit umístění firmy v CRM zařazení", false},
    {vcl::GuidOf("{3620BD1E-AE19-466A-B192-7FC0B11E96A6}"), u"Měnit umístění osoby v CRM zařazení", false},
    {vcl::GuidOf("{EAA9A594-24BF-45A8-BBE2-CFA79068E696}"), u"Měnit příznak Vyřízeno", false},
    {vcl::GuidOf("{3522549F-F00E-4C4E-8D29-418A489B0A47}"), u"Přidat akční cenu", false},
    {vcl::GuidOf("{DDB7412B-5A9E-47CF-A6A1-BB2E52137A62}"), u"Vymazat akční cenu", false},
    {vcl::GuidOf("{3FBB181B-3643-4FD9-99B8-2E09BCCC81F6}"), u"Měnit akční cenu", false},
    {vcl::GuidOf("{A1A3B9DA-E3B4-48F1-8542-D29CA9CD0819}"), u"Předávat uživatelská nastavení", false},
    {vcl::GuidOf("{A7D0D04B-9CC0-48B1-8A96-A577A1B0EF8F}"), u"Měnit lokální nastavení tolerance", false},
    {vcl::GuidOf("{AB7EA4A8-507E-4691-AFAD-B4BFDE7E1BFF}"), u"Měnit kredit", false},
    {vcl::GuidOf("{8323BB13-4B49-465F-B1C5-20D00A822A41}"), u"Prolomit uzamčení dokumentu", false},
    {vcl::GuidOf("{79CEBCBF-DDA4-4A22-BE2E-8CDA2957A47E}"), u"Upravovat variantní vst.formuláře (kromě globálních a variant)", false},
    {vcl::GuidOf("{68B2F482-1161-4AA9-A558-99E0FFD637D4}"), u"Plný přístup k definicím variantních vst.formulářů", false},
    {vcl::GuidOf("{B999C4CB-1EC6-4F64-9CA7-4F140686415F}"), u"Přepínat aktuální variantu variantních vst.formulářů", false},
    {vcl::GuidOf("{A3660C7E-3ECF-4852-9318-482CAA4141BF}"), u"Mazat schválené doklady", false},
    {vcl::GuidOf("{E9D67F07-22BB-4549-962B-8A6B75EEA9CD}"), u"Zadávat hodnocení (používá se z modulu SCM)", false},
    {vcl::GuidOf("{19AE3E59-F080-4A56-8AC3-1DAD978BF5B4}"), u"Umožnit editovat rezervace", false},
    {vcl::GuidOf("{DA22FA10-F2AD-4BD7-A1FC-1FEDC2634181}"), u"Zobrazit všechny obrázky, včetně už přiřazených", false},
    {vcl::GuidOf("{911C2CB2-632B-425C-99C3-B1E6109D133A}"), u"Provádět kontrolu nespolehlivých plátců v číselníku firem", false},
    {vcl::GuidOf("{87300915-3E25-419F-956C-4080A50306D9}"), u"Zadávat požadavky přes zákaznický portál", false},
    {vcl::GuidOf("{13F8F61B-FAE0-4B3D-A1C4-15BDC7129E71}"), u"Nesmí zadávat požadavky na ZEFA Helpdesk", false},
    {vcl::GuidOf("{466EC7F6-B83E-4823-A32C-2F1CDE5267B9}"), u"Měnit příznak zařazení do EET na dokladech", false},
    {vcl::GuidOf("{6D809126-0084-456E-BFC8-9281CD4BEB19}"), u"Vracet párovací skupinu do účetní skupiny", false},
    {vcl::GuidOf("{739D4ADD-E935-4874-8DA2-C0C69F46B6F8}"), u"Měnit symbol párovací skupiny", false},
    {vcl::GuidOf("{20423E80-C6E0-4BAB-B331-23CDBC34616D}"), u"Změna účtů na IBAN", false},
    {vcl::GuidOf("{DAC108DF-0247-4B07-A4F8-F5A50D9D0CC4}"), u"Doplnění párovacích znaků pro saldokontní deník", false},
    {vcl::GuidOf("{98202207-A100-4204-852F-2DB36B27CDA3}"), u"Doplnění párovacích znaků pro saldokontní deník", false},
    {vcl::GuidOf("{B5ED5CCD-0C2A-4D5F-A9F8-B5C123203401}"), u"Vyhrazovat uživatele na nepoužitém čísle", false},
    {vcl::GuidOf("{A5CD49C3-D82D-4DD5-96FE-01BEBC27646A}"), u"Vyhrazovat uživatele na nepoužitém čísle", false},
    {vcl::GuidOf("{78DFDEAC-F265-4956-AFED-CF68C055CAC2}"), u"Hromadný výběr firem pro generování povolení ke zpracování dat", false},
    {vcl::GuidOf("{333BA8F1-7AFA-4A1B-9024-E1B2C6F93D7A}"), u"Hromadný výběr osob pro generování povolení ke zpracování dat", false},
    {vcl::GuidOf("{68CAD60F-D070-460C-B6CF-015D83D43FBC}"), u"(Procesní řízení) Při opravě umožnit změnu zodpovědné role a osoby", false},
    {vcl::GuidOf("{9DD69145-E0EE-437C-B812-A74228D1A33D}"), u"(Procesní řízení) Opravovat doklad mimo zodpovědnost", false},
    {vcl::GuidOf("{D687436D-9B1C-483B-80C9-2F0148D08CBD}"), u"Umožnit hromadné změny Právního subjektu", false},
    {vcl::GuidOf("{CE4BE422-76B0-4E04-937B-6BA56DA6BC9A}"), u"Umožnit hromadné změny \"Zaměstnanec/Pracovník\"", false},
    {vcl::GuidOf("{A865B3EE-18B4-49CC-8C71-A4EE627BC5B7}"), u"Nastavit vyloučení z upomínek", false},
    {vcl::GuidOf("{4E33F7EC-09FD-438A-84CA-380ADD6B6CC1}"), u"Nastavit vyloučení z upomínek o vyšší hodnotu, než je výchozí", false},
    {vcl::GuidOf("{5F4EFD3D-DBBF-4986-BC17-F06EFD67636A}"), u"Zpracovat práva subjektů", false},
    {vcl::GuidOf("{197DF60F-6A31-4422-B000-F977DED23C4A}"), u"Automatické vyrovnání plateb dokladu a použití funkce \"Doplatit\"", false},
    {vcl::GuidOf("{4A07A802-1BA1-4ADE-B52F-BD0D4C485DE3}"), u"Hromadně předvyplnit zjištěný počet", false},
    {vcl::GuidOf("{57A96828-C6D9-42A9-96D1-321C834D01BF}"), u"Hromadně vynulovat zjištěný počet", false},
    {vcl::GuidOf("{771D290D-470F-4518-8CD7-45FB038A86DD}"), u"Povolit změnu příznaku Hlavní jednotka", false},
    {vcl::GuidOf("{888E889D-C155-4653-A602-54CD7DB993B3}"), u"Zařadit do evidence", false},
    {vcl::GuidOf("{24E123A4-AB8A-4B93-B4F8-27BD632AE687}"), u"Zpět do pořízení", false},
    {vcl::GuidOf("{560C3589-B810-4F96-8C50-D2A12511C8B4}"), u"Vyřadit z evidence", false},
    {vcl::GuidOf("{39C15BA7-7780-4C23-90F7-5591D24B3E69}"), u"Zpět do evidence", false},
    {vcl::GuidOf("{5DADBB7B-CEDD-4FE9-9790-0000CEEA5060}"), u"Přepočíst odpis", false},
    {vcl::GuidOf("{7033EC86-7BB4-43B6-95A6-CC2BAADB8408}"), u"Přepočítat všechny odpisy", false},
    {vcl::GuidOf("{65879683-5444-49D4-A1A2-72F72681B3C3}"), u"Nové přerušení odpisu", false},
    {vcl::GuidOf("{89E85A8F-EBA7-4950-BB15-AA789BD26670}"), u"Oprava přerušení odpisu", false},
    {vcl::GuidOf("{E4119507-764F-4656-9805-EEE1A0EE6CDF}"), u"Smazání přerušení odpisu", false},
    {vcl::GuidOf("{8F582B12-F9A0-4D8D-8DE4-9CEECA7FEEE9}"), u"Změna zatržení editace daňových odpisů", false},
    {vcl::GuidOf("{E6C016AC-70ED-4D67-AD28-1ADB9A1C2816}"), u"Změna zatržení editace účetních odpisů", false},
    {vcl::GuidOf("{7BE1831E-FA1B-42DC-9800-3A8EDCD6B13D}"), u"Operace změn odpisových skupin", false},
    {vcl::GuidOf("{A7CA1C94-7D5D-4760-9BCC-A372EAB5F893}"), u"Oprava způsobu rovnoměrného odpisování DNM", true},
    {vcl::GuidOf("{F322ED70-13B5-4632-9410-A7BF487AF9F4}"), u"Doplnění chybějících období na zaúčtované odpisy", false},
    {vcl::GuidOf("{183D1A84-D533-4AA9-916A-CBCAFD924DB8}"), u"Povolení editace příznaku o zachování délky daň.odepisování po zvýšení vstupní ceny při zrychleném odpisování i po provedené změně ceny bez ohledu na zaúč.odpisů", false},
    {vcl::GuidOf("{8F9CE245-D2FF-43D7-A581-F3C60C3644C8}"), u"Povolení změny daňové odpisové skupiny a procenta navýšení odpisu v prvním roce v případě zaúčtovaných odpisů", false},
    {vcl::GuidOf("{8372C2DE-E4F1-47C2-AB6C-8313777D4D86}"), u"Povolení přerušit / zrušit přerušení daňových odpisů v případě zaúčtovaných odpisů", false},
    {vcl::GuidOf("{1CC03778-CDD1-4CBE-B6B4-E78869AB9F2C}"), u"Spustit kasu", false},
    {vcl::GuidOf("{1248A72A-40EA-4C8B-9008-853C7C01F839}"), u"Generovat mzdová období", false},
    {vcl::GuidOf("{A48CFD0F-08B7-4749-A33D-8334F4B1A2CD}"), u"Vypočítat průměry", false},
    {vcl::GuidOf("{14305AB5-0EB3-4DDD-AC44-3EC6CDE6E481}"), u"Vypočítat roční zúčtování z ML", false},
    {vcl::GuidOf("{E943E9AA-DAE4-46F2-8868-D2F863E1D694}"), u"Přenést roční zúčtování do ML", false},
    {vcl::GuidOf("{7C48612E-0D97-4DA1-BAF9-5B696936B25E}"), u"Generovat mzdové listy", false},
    {vcl::GuidOf("{D6B3D13E-D02C-4DE5-BFBF-83850F5FD957}"), u"Výpočet mzdových listů", false},
    {vcl::GuidOf("{9E1D8541-0472-44CE-9178-022555AB79D0}"), u"Inicializovat mzdové období", false},
    {vcl::GuidOf("{8AF178B6-141F-4998-988C-9DB97773E26C}"), u"Uzavřít mzdové období", false},
    {vcl::GuidOf("{2080A2FA-7B00-44FC-9855-37C89B9369A8}"), u"Otevřít zpětně mzdové období", false},
    {vcl::GuidOf("{AE194BCC-4B1C-441C-A291-DE271C31FE5C}"), u"Otevřít zpětně starší mzdové období", false},
    {vcl::GuidOf("{37A9A70E-A291-48F3-A971-3758CAAD688B}"), u"Definovat převodní vztahy", false},
    {vcl::GuidOf("{84888212-2149-43CC-AD4F-E49188BF5148}"), u"Otevření agendy plat.příkazů", false},
    {vcl::GuidOf("{C7765829-EF63-4DE6-9127-D97690FB491D}"), u"Povolit změnu nastavení zadávání ND zpětně", false},
    {vcl::GuidOf("{9B20DBA1-4286-4AF5-A2BF-30503B620E6B}"), u"Povolit zadávání ND zpětně", false},
    {vcl::GuidOf("{20574639-8539-4F58-B09D-950A64C211E4}"), u"Vypočítat doklad ELDP", false},
    {vcl::GuidOf("{5D547153-92E4-4C4B-9607-7FD4AF7B7863}"), u"Vypočítat roční zúčtování z ML", false},
    {vcl::GuidOf("{FA87D938-4AF2-4096-9476-2C71BF08C7D4}"), u"Přenést roční zúčtování do ML", false},
    {vcl::GuidOf("{936B8A3D-F1E5-465A-B629-B51FA1B93BE1}"), u"Zadávat práci jiných", false},
    {vcl::GuidOf("{AD80FC3D-DB52-483B-9A9B-F8966BA4928D}"), u"Schválit", false},
    {vcl::GuidOf("{C96160A7-F007-4202-A40D-61984198E3CB}"), u"Hromadná záměna dílu", false},
    {vcl::GuidOf("{F4196141-4814-41C5-B538-9D9E0C2D40C7}"), u"Schválit výrobní kapacity", false},
    {vcl::GuidOf("{B591F7FF-575D-4A50-903B-CDEDE0EAEB5C}"), u"Schválit kooperace", false},
    {vcl::GuidOf("{BB3FD0A0-02FE-4711-926E-1C1FB895921D}"), u"Schválit zajištění materiálu", false},
    {vcl::GuidOf("{634C19E9-0773-4DA7-9A1F-3EBAAE9DA895}"), u"Schválit finanční zajištění", false},
    {vcl::GuidOf("{6CEB6D51-5F91-4DD7-B1DC-7CDAC40B9BA1}"), u"Editovat normu", false},
    {vcl::GuidOf("{BA0E16C3-1A5D-487E-8ED9-13F53F8988D5}"), u"Vytvořit Výrobní příkaz", false},
    {vcl::GuidOf("{0A897CB7-6A48-40BE-935B-BF981F470235}"), u"Možnost změny režijní sazby", false},
    {vcl::GuidOf("{DCAFD51F-F82D-4971-84AA-5368C725E0C5}"), u"Spustit výrobní příkaz", false},
    {vcl::GuidOf("{6A56B177-91CA-40DE-B440-875DED1E9095}"), u"Ukončit výrobní příkaz", false},
    {vcl::GuidOf("{31D8A926-73A2-4D52-964A-73EC6E8E54C5}"), u"Zadat datum ukončení výrobního příkazu", false},
    {vcl::GuidOf("{2D8678B7-5031-4FA9-BD50-DE8F972895A7}"), u"Rezervovat materiál", false},
    {vcl::GuidOf("{731F6F4F-83E2-4D2E-BCA0-142A4DFD7564}"), u"Vydat materiál", false},
    {vcl::GuidOf("{C2516815-A239-4A63-8562-D3DE3E40CD6D}"), u"Poskládat MIX", false},
    {vcl::GuidOf("{44415C43-8E0F-4FF0-827E-4772F5CBF20E}"), u"Nahradit čímkoliv - výdej materiálu", false},
    {vcl::GuidOf("{960D2DB8-0B02-4D91-8528-C6A357E24B25}"), u"Vidět všechny běžící operace", false},
    {vcl::GuidOf("{3EBBDAFF-5FF8-45D4-9464-B65EE4FCC059}"), u"Provést kontrolu", false},
    {vcl::GuidOf("{FE8D5972-4D95-43FD-9817-F1E7E589D62F}"), u"Přijmout na sklad", false},
    {vcl::GuidOf("{32972821-A655-4447-8391-3C80FA0F7DBC}"), u"Zadat datum příjmu v.", false},
    {vcl::GuidOf("{77660F2B-D641-4952-874A-A1A8327DAE2E}"), u"Změnit skladovou kartu výrobku", false},
    {vcl::GuidOf("{38EB0E8D-F4E2-464F-9129-67F5E0375577}"), u"Generovat Souhrnné pracovní lístky", false},
    {vcl::GuidOf("{3EFCB0AA-6F2C-4BAF-9DCF-348D0033F393}"), u"Demontovat komponenty", false},
    {vcl::GuidOf("{21809340-91F1-4217-AC8F-BA0C8E9D8EE8}"), u"Vidět kalkulace", false},
    {vcl::GuidOf("{217F1C37-C3D1-44D4-B3F4-A4B49CEECCAA}"), u"Odvézt", false},
    {vcl::GuidOf("{B273A629-9D30-44C3-BB5C-01394FC2B289}"), u"Přivézt", false},
    {vcl::GuidOf("{BFE7AF61-6F5B-4CFE-BE00-426CF72C1A8E}"), u"Generovat požadavek", false},
    {vcl::GuidOf("{5EC438A8-0144-4E82-9F5A-13F42DDED5E6}"), u"Nahradit čímkoliv - rezervace", false},
    {vcl::GuidOf("{DA2775DA-3501-4833-8B70-64D96379F602}"), u"Editovat technologický postup", false},
    {vcl::GuidOf("{24520032-11FF-4FED-909C-BC2D319E7408}"), u"Editovat datum odvezení a přivezení", false},
    {vcl::GuidOf("{3509FE4A-A713-4F5D-9877-A20E11C8B92A}"), u"Ocenit poddimenzovaný výdej", false},
    {vcl::GuidOf("{BE806CF7-DE33-4390-911E-8E103BF66163}"), u"Ocenit poddimenzovaný Pracovní lístek", false},
    {vcl::GuidOf("{D6034162-7E38-41EA-B1B7-0E2D371693DE}"), u"Rozšířená oprava", false},
    {vcl::GuidOf("{E28FD9B9-006F-4F4A-AB6D-C494DD5A8D96}"), u"Celkové přecenění všech výrobků VP", false},
    {vcl::GuidOf("{34C7ABFA-7F66-47FD-8D2D-90E39F842EA2}"), u"Hromadně posouvat závislé operace", false},
    {vcl::GuidOf("{2B7C28FB-1EFF-483C-B1DF-ABDE75582C82}"), u"Potvrdit dílenský úkon", false},
    {vcl::GuidOf("{178AEF09-451D-4358-B6C3-4057453BC00E}"), u"Vytvářet a rušit globální definice časového plánu", false},
    {vcl::GuidOf("{F8C45899-3158-40AE-A34B-D61424D7956B}"), u"Spustit kampaň", false},
    {vcl::GuidOf("{A661E96B-8B6C-4185-B9AC-71D583D41B85}"), u"Vyhrazovat uživatele na nepoužitém čísle", false},
    {vcl::GuidOf("{F438E21C-7D4D-4877-963C-8764CC959296}"), u"Zrušit odeslání", false},
    {vcl::GuidOf("{58A7CCDD-D975-4489-96E0-D66D14480874}"), u"Opravovat odeslané doklady uzávěrky pošty", false},
    {vcl::GuidOf("{F0F6FDBA-9AFE-4A24-B33A-FD43AD85B1E9}"), u"Prolomit uzamčení stránky", false},
    {vcl::GuidOf("{3A21C775-5919-43D6-96CC-295CA4086935}"), u"Ovládání automatizačního serveru", false},
    {vcl::GuidOf("{E5CB58E5-2013-458C-B808-ECBDC032539C}"), u"Zařadit do fronty", false},
    {vcl::GuidOf("{13C04D98-CE67-4743-BC97-AA8241843484}"), u"Naplánovat úlohu", false},
    {vcl::GuidOf("{8AB12186-9220-4ADD-BFB6-6CE8E3698985}"), u"Vyskladnit z pozic určených pro zmetky a rozbité zboží", false},
    {vcl::GuidOf("{CA623E11-CC8D-4330-AC89-41D28062A6A2}"), u"Přepočítat stav TM a nádrže", false},
    {vcl::GuidOf("{7A754C96-A6FA-4F34-844F-960AC1091854}"), u"Zobrazovat a editovat Oslovené dodavatele", false},
    {vcl::GuidOf("{96726EA5-C9A2-4296-B102-E59FD11C9F05}"), u"Vybrat neschváleného dodavatele", false},
    {vcl::GuidOf("{2ADBEEDF-B709-4BDE-8960-A249B0C22A61}"), u"Uzavřít a zrušit uzavření", false},
    {vcl::GuidOf("{5BC56611-5D7E-42D6-B382-7DC16A80CCD2}"), u"Spočítat plán", false},
    {vcl::GuidOf("{89FF162F-0ED0-40AD-8A78-6B06E14FC990}"), u"Vytvářet a rušit globální definice kapacitního plánu", false},
    {vcl::GuidOf("{3D778462-23C4-478B-981C-4F63ABB0275F}"), u"Vytvářet hlavní variantu", false},
    {vcl::GuidOf("{F821592E-AE8B-410C-9C9F-E473E09EE64E}"), u"Odemykat varianty jiných uživatelů", false},
    {vcl::GuidOf("{5D8922F1-8B1D-4DD5-87CF-CEA6F2F041B7}"), u"Vytvářet nové montážní listy", false},
    {vcl::GuidOf("{CD2E95CB-318A-4E9C-8CF7-B34B923BCC04}"), u"Pracovat se zálohami", false},
    {vcl::GuidOf("{A31244C2-8CC6-41E0-B28D-82C682A62448}"), u"Uzavřít servisní list", false},
    {vcl::GuidOf("{2BB48DFA-BAFC-41EA-B517-8EC9537087BC}"), u"Zrušit uzavření serv.listu", false},
    {vcl::GuidOf("{F6830BEA-A38A-42AC-933B-AFA45CB35CEE}"), u"Fakturovat servisní list", false},
    {vcl::GuidOf("{D5000263-F929-4E30-A381-61559E45F167}"), u"Povolit změny v ukončeném servisním listu", false},
    {vcl::GuidOf("{50B30BFD-7B32-4C8C-99F0-AF4E6CDA3E5E}"), u"Povolit vydávat předmět zpět klientovi", false},
    {vcl::GuidOf("{539E3336-E759-4244-B7DA-1F2593D955C6}"), u"Zobrazit výnosově-nákladovou bilanci servisního listu", false},
    {vcl::GuidOf("{81ADD14E-94F5-4CCF-9E98-47B9D1ACDCAA}"), u"Povolit změnu data konce záruky při uzavření serv.listu.", false},
    {vcl::GuidOf("{FA426F49-350D-478C-BF01-12668B8FBD83}"), u"Povolit opravu ukončeného montážního listu", false},
    {vcl::GuidOf("{84207BC4-8ACE-43B5-BF9C-36E5514D1630}"), u"Výdej materiálu", false},
    {vcl::GuidOf("{500AD84F-1D13-48A7-A162-11F9C9D07BCF}"), u"Výdej kooperací", false},
    {vcl::GuidOf("{919DBABA-736E-4D83-BDB5-5AAA9EF0ACA1}"), u"Povolit zadání řádků s odkazem na nepersonální role (zařízení)", false},
    {vcl::GuidOf("{844C4095-82DC-4F8C-8813-2D5CA7CA753F}"), u"Povolit zadání textových neskladových řádků", false},
    {vcl::GuidOf("{9BAF1D1F-9C7C-4D04-95AD-930B347D9435}"), u"Povolit mazání dokladů na výdej materiálu a vratek", false},
    {vcl::GuidOf("{C8A8D272-908E-4548-9F1A-193B79CC39E8}"), u"Povolit vracet zbylý materiál (vystavovat vratky zpět do skladu)", false},
    {vcl::GuidOf("{25E4B862-1354-4534-AC0F-6370759F8B2A}"), u"Zobrazovat nákladovou (skladovou) cenu materiálu", false},
    {vcl::GuidOf("{4EDCAB6D-400E-44D0-B76C-7D6B5D24AE21}"), u"Zobrazovat bilanci přidané hodnoty (doporučeno jen pro vedení)", false},
    {vcl::GuidOf("{91F5E02C-0AA4-46C2-9608-F1B04C24405A}"), u"Umožnit editaci příznaku přefakturace", false},
    {vcl::GuidOf("{F8DF3C91-24B9-40C4-AD73-10739C26CCAA}"), u"Vždy editovat příznak přefakturace v řádcích (doporučeno jen pro vedení)", false},
    {vcl::GuidOf("{EB2B4897-954D-4C66-B4FE-E14E96823C63}"), u"Vyskladnit", false},
    {vcl::GuidOf("{78B06F9A-988B-4D90-96D9-5AFFD2D600BD}"), u"Objednat", false},
    {vcl::GuidOf("{318FC060-8B8D-43AF-ACC0-B55B13ADB37E}"), u"Přijmout na sklad", false},
    {vcl::GuidOf("{B621A45B-6659-4ED8-A0D7-A20EE2FDE2A9}"), u"Synchronizovat pracovníky", false},
    {vcl::GuidOf("{AB5BCECE-839D-492D-B3F8-F4FB32518A85}"), u"Zobrazit", false},
    {vcl::GuidOf("{6AABC728-D35A-4DAE-81C7-AE03FB58E6C6}"), u"Použít", false},
    {vcl::GuidOf("{92579EC6-85DE-49F4-8F12-FFB99F2B230C}"), u"Provést/zrušit uzávěrku skladu", false},
    {vcl::GuidOf("{AA07950C-BF96-4C39-8C0E-D7C2564B4692}"), u"Vystavit", false},
    {vcl::GuidOf("{25F710B8-6046-4D09-8D4F-0925F4C9E434}"), u"Zpracovat", false},
};

// A name-value list: the packed GUID text and the caption. Look-up is linear and ignores case.
class TCaptionTable {
 public:
  // Adds a caption or replaces the one already held under the name, so a name registered here does
  // not appear twice. Both strings are taken by value and moved into the table. On replacement the
  // row keeps its position and the spelling of its first name; only the caption changes.
  void Register(vcl::String AName, vcl::String ACaption) {
    for (auto& [name, caption] : FRows)
      if (vcl::SameText(name, AName)) {
        caption = std::move(ACaption);
        // Leaving here is required, not just quicker: ACaption has been moved from, and going on
        // would append a second row for the same name with whatever text is left in it.
        return;
      }
    FRows.emplace_back(std::move(AName), std::move(ACaption));
  }
  // Gives a pointer into the table's own storage, or null when the name is absent. The pointer
  // does not depend on AName, so a temporary may be passed, but it does depend on the vector: a
  // later Register or Append can move the rows and leave it dangling. Copy the text before the
  // table changes, as OperationCaption does.
  const vcl::String* Find(vcl::StringView AName) const {
    for (const auto& [name, caption] : FRows)
      if (vcl::SameText(name, AName)) return &caption;
    return nullptr;
  }
  // Counts rows, so replacing an existing caption through Register leaves the number unchanged
  // while a new name raises it by one.
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FRows.size()); }
  /// Appends a caption whose name is known not to be there yet.
  void Append(vcl::String AName, vcl::String ACaption) { FRows.emplace_back(std::move(AName), std::move(ACaption)); }

 private:
  // Kept in order of arrival, and Find returns the first match. If Append were given a name that
  // is already there, the later row would take part in Count but could not be found, and Register
  // would update only the earlier one.
  std::vector<std::pair<vcl::String, vcl::String>> FRows;
};

// Null until start-up or the first registration, and null again after shutdown. OperationCaption
// and OperationCaptionCount test for that, so they may be called at such times. Nothing locks the
// table, so a registration must not overlap with a look-up on another thread.
std::unique_ptr<TCaptionTable> gCaptions;

// Gives the point for a GUID and does not return null: it ends in a point or an exception. Its
// callers rely on this and use the result without a test. Three failures are kept apart: a lost
// connection passes through unchanged, another error during the look-up is converted, and a
// look-up that succeeds but finds nothing raises QvHiddenError.
vcl::IPtr<core::IQvSecurityPoint> FindSecurityPoint(const vcl::IPtr<core::IQvContext>& AContext,
                                                   const vcl::TGUID& APointGuid) {
  // Declared outside the try block because the test for a missing point has to stand after the
  // handlers.
  vcl::IPtr<core::IQvSecurityPoint> point;
  try {
    // The definition manager is asked by the packed text of the GUID, the same form that
    // CanBasePerformOperation produces when it is given the point as a GUID.
    point = AContext->GetCentralCache()->GetSecurityDefinitionManager()->GetPoint(qrl::QRLGuid::Pack(APointGuid));
  } catch (const backend::ETCPDisconnected&) {
    // Handlers are tried in order, so this one has to stay ahead of the general one; behind it, a
    // lost connection could be converted like any other failure.
    throw;  // the caller must learn that the connection is gone
  } catch (const std::exception& E) {
    // The original error is handed to the conversion along with the code, so the failure is
    // reported in the terms of this look-up. It says that asking went wrong, which is a different
    // case from the missing point below.
    throw core::QvError::ConvertTo(E, qeSecurityPointNotFound, u"SecurityPointNotFound", core::esFatal);
  }
  // Stands after the try block on purpose: thrown inside it, this exception could be caught by the
  // general handler and converted. CanBasePerformOperation recognises a missing point by the type
  // QvHiddenError, so changing the type here would change its decision from allowed to denied.
  if (!point) throw core::QvHiddenError(core::QvError(qeSecurityPointNotFound, u"SecurityPointNotFound", core::esFatal));
  return point;
}

// The highest operation position an access mask has a bit for.
constexpr vcl::Integer kLastMaskedOperation = 31;

// The access mask of the operation at position AIndex (0 to kLastMaskedOperation).
vcl::Integer OperationMask(vcl::Integer AIndex) {
  // The shift below is defined only while the position is smaller than the width of the number, so
  // 32 and above must not get past this line. LoginMayUse sorts those out before it calls.
  VCL_ASSERT(AIndex <= kLastMaskedOperation);
  // Position 0 gives 1, position 1 gives 2, position 5 gives 32. The shift is done on an unsigned
  // one because position 31 lands on the sign bit; the cast then gives -2147483648, so a mask must
  // be tested by its bits, not by being greater than zero. A negative position gives 1, the same
  // as position 0, and therefore has to be ruled out by the caller.
  return AIndex <= 0 ? 1 : static_cast<vcl::Integer>(1u << AIndex);
}

// The security manager's answer for the current login and the operation at AIndex of the point; a
// manager that fails denies, a lost connection reaches the caller. An operation placed beyond the
// mask's bits is denied: no bit can grant it (another operation's bit must not).
bool LoginMayUse(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID, vcl::Integer AIndex) {
  // Position 31 still goes to the manager, while 32 ends here without a call. The test comes
  // before the try block and before OperationMask, whose assertion would otherwise fail for such a
  // position. Negative positions are not handled here; CanBasePerformOperation filters them out.
  if (AIndex > kLastMaskedOperation) return false;
  try {
    // Fetching the login is inside the try block as well, so a failure to learn who is asking
    // denies the operation just as a failing manager does. The login comes from the company cache,
    // the security manager from the central cache.
    const vcl::String login = AContext->GetCompanyCache()->GetLoginID();
    return AContext->GetCentralCache()->GetSecurityManager()->PointAccessCheck(login, APointID, OperationMask(AIndex));
  } catch (const backend::ETCPDisconnected&) {
    // Returning false here would make a broken connection look like a missing right, and the
    // caller could not tell that it should deal with the connection.
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Looks the caption up by the packed GUID and returns a copy, so the result stays usable when the
// table is later changed or released. Without a table, or for a GUID that is not in it, the answer
// is the SOperationUndefined text rather than an error.
vcl::String OperationCaption(const vcl::TGUID& AOperation) {
  if (gCaptions)
    if (const vcl::String* caption = gCaptions->Find(qrl::QRLGuid::Pack(AOperation))) return *caption;
  return vcl::String(SOperationUndefined);
}

// Adds or replaces the caption of one operation, built-in ones included. It creates the table when
// there is none, so it works before start-up too, but InitializeOperationsUnit then puts a new
// table in its place and the early captions are lost. Register after start-up if the caption is to
// last.
void RegisterOperationCaption(const vcl::TGUID& AOperation, const vcl::String& ACaption) {
  if (!gCaptions) gCaptions = std::make_unique<TCaptionTable>();
  gCaptions->Register(qrl::QRLGuid::Pack(AOperation), ACaption);
}

// Zero without a table. After start-up it is the number of built-in rows used by this
// localisation, and it grows only with GUIDs that were not there before.
vcl::Integer OperationCaptionCount() { return gCaptions ? gCaptions->Count() : 0; }

// The position is the point's own numbering of its operations, so the same GUID may have different
// positions at different points; do not carry an index from one point to another.
// CanBasePerformOperation takes a negative result to mean that the point does not guard the
// operation. Errors from the look-up are not handled here and reach the caller.
vcl::Integer SecurityPointOperationIndex(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                                         const vcl::TGUID& AOperation) {
  // The text identifier is unpacked here and packed again inside FindSecurityPoint, so the look-up
  // uses the form Pack produces, whatever spelling the caller passed. The result is dereferenced
  // at once because FindSecurityPoint does not return null.
  return FindSecurityPoint(AContext, qrl::QRLGuid::UnpackEx(APointID))->GetOperationID(AOperation);
}

// Builds a readable path of group, point and operation. With a group "G", a point "P" and the
// operation captioned "Opravit" the result is "G->P->Opravit"; an operation without a caption ends
// in the SOperationUndefined text instead.
vcl::String SecurityPointOperationCaption(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                                          const vcl::TGUID& AOperation) {
  // Unpacking the identifier, finding the point and reading its names are all inside the try
  // block, so a failure in any of them gives an empty text.
  try {
    vcl::IPtr<core::IQvSecurityPoint> point = FindSecurityPoint(AContext, qrl::QRLGuid::UnpackEx(APointID));
    return point->Get_GroupName() + u"->" + point->Get_Name() + u"->" + OperationCaption(AOperation);
  } catch (const std::exception&) {
    // The text is for information only. CanBasePerformOperation has already reached its decision
    // when it asks for it, and a missing name must not overturn that; the hook then simply
    // receives an empty caption.
    return {};
  }
}

// Works in three stages: find the operation's position at the point, ask the security manager
// about it, then let the hook have the last word. Position -1 stays allowed without asking,
// position 5 asks with mask 32, and position 32 is denied. A missing point allows, another failure
// of the look-up denies, and a lost connection leaves by exception before the hook is called.
bool CanBasePerformOperation(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& APointID,
                             const vcl::TGUID& AOperation) {
  bool allowed = true;  // what the point does not guard
  try {
    const vcl::Integer index = SecurityPointOperationIndex(AContext, APointID, AOperation);
    // The test has to include 0, which is a real position with mask 1. Negative values must not go
    // further, because OperationMask would turn them into that same mask and the manager would be
    // asked about another operation.
    if (index >= 0) allowed = LoginMayUse(AContext, APointID, index);
  } catch (const backend::ETCPDisconnected&) {
    // Ends the call without an answer, and the hook is not fired: no decision exists that it could
    // be shown.
    throw;
  } catch (const core::QvHiddenError&) {
    // The point does not exist: it guards nothing.
  } catch (const std::exception&) {
    // The definition manager could not be asked: that must not open the operation to everybody.
    allowed = false;
  }
  // Runs for denied operations as well, because the hook receives both outcomes. This is a second
  // look-up of the point, independent of the first; for a point that does not exist it yields an
  // empty text.
  vcl::String caption = SecurityPointOperationCaption(AContext, APointID, AOperation);
  // The order is a contract with the hook and with the read below: element 0 is the packed
  // operation, element 1 the decision so far, element 2 the caption. Moving the decision means
  // changing the index in the return statement too.
  vcl::Variant params = vcl::VarArrayOf({vcl::Variant(qrl::QRLGuid::Pack(AOperation)), vcl::Variant(allowed),
                                         vcl::Variant(caption)});
  // The array is passed by reference and is replaced when the hook machinery has run. The local
  // variable allowed is not updated, so it must not be used for the result after this call.
  FireSysEventHook(AContext, vcl::String(SCanBasePerformOperationHook), params);
  // Reads the decision back from element 1, so a script can turn a refusal into a permission or
  // the reverse. When scripting is off or there is no such script, the element still holds the
  // decision made above.
  return vcl::VarArrayGet(params, {1}).AsBoolean();
}

// For callers that hold the point as a GUID: it packs the GUID and calls the text version, so both
// forms share one decision path and fire the hook once.
bool CanBasePerformOperation(const vcl::IPtr<core::IQvContext>& AContext, const vcl::TGUID& APointID,
                             const vcl::TGUID& AOperation) {
  return CanBasePerformOperation(AContext, qrl::QRLGuid::Pack(APointID), AOperation);
}

// Runs the procedure AHookName of the system event script, with AParams as both input and output.
// AParams has to be an array, and after the call its elements have the same positions as before,
// with any changes the script made. There is no handler here: an exception from the engine reaches
// the caller, and AParams is then left as it was passed in.
void FireSysEventHook(const vcl::IPtr<core::IQvContext>& AContext, const vcl::String& AHookName,
                      vcl::Variant& AParams) {
  // Checked before the scripting switch, so a missing context is noticed even in an installation
  // where scripting is off.
  VCL_ASSERT(AContext);
  // Leaving here keeps AParams untouched, so a caller that reads its answer from the array gets
  // back the value it put in.
  if (!core::CFxScripting::IsEnabled()) return;
  vcl::IPtr<core::IQvScriptingEngine> engine = AContext->GetCentralCache()->GetScriptEngine();
  vcl::TObject* instance = nullptr;
  vcl::IPtr<qrl::IQvInstance> inst;
  // A context that does not offer IQvInstance is no error: the object stays null and the script is
  // still run, with the number made from a null pointer as its first argument.
  if (vcl::Supports<qrl::IQvInstance>(AContext, inst)) instance = inst->GetInstance();
  // The script needs the context object ahead of the caller's parameters. The three elements from
  // CanBasePerformOperation become four, so the decision that the caller keeps at index 1 is at
  // index 2 for the script. The object travels as a 64-bit number because a variant array carries
  // values, not object pointers; the number is of use only while the context lives.
  vcl::Variant args = core::CFxVariant::InsertIntoArray(AParams, vcl::Variant(ObjectToInt64(instance)));
  vcl::String scriptId = qrl::QRLGuid::Pack(SysEventHookScriptID);
  // The engine is tested first, since the second condition calls it. When either fails the hook is
  // skipped without an error, and args keeps the values it was built with.
  if (engine && engine->IsAvailableScript(core::skService, scriptId))
    engine->Run1(core::skService, scriptId, AHookName, args);
  // Takes the object off again so that the caller finds its own positions. Without this step
  // CanBasePerformOperation would read the operation's text at index 1 instead of the decision. It
  // also runs when no script was called; the insertion and the removal then cancel out.
  AParams = core::CFxVariant::DeleteFirstFromArray(args);
}

// Builds the caption table anew for the current localisation. It has to run before captions are
// looked up and before other code registers its own, because an existing table is replaced as a
// whole.
void InitializeOperationsUnit() {
  using qrl::CFxLocalization;
  const bool czechOrSwiss =
      CFxLocalization::Localization == CFxLocalization::lkCzech || CFxLocalization::Localization == CFxLocalization::lkSwitzer;
  // Comes before the table is created, so with an unknown localisation the assertion fails while
  // the earlier state is still in place. Supporting another localisation means extending this
  // condition and deciding whether it gets the restricted rows.
  VCL_ASSERT_MSG(czechOrSwiss || CFxLocalization::Localization == CFxLocalization::lkSlovak,
                 CFxLocalization::UnknownLocalizationText());
  // The identifiers of the table are distinct, so start-up appends without a look-up per row.
  gCaptions = std::make_unique<TCaptionTable>();
  // Rows go in by Append, which does not look for duplicates; comparing each new row with all
  // earlier ones would make the work grow with the square of the table. The price is that a GUID
  // entered twice goes unnoticed, and its second caption would never be shown. A row is skipped
  // only when it is restricted and the build is Slovak.
  for (const TOperationRow& row : kOperations)
    if (!row.CzechAndSwissOnly || czechOrSwiss) gCaptions->Append(qrl::QRLGuid::Pack(row.Guid), row.Caption);
}

// Releases the built-in captions together with the registered ones. Afterwards look-ups answer
// SOperationUndefined and the count is 0, while a late RegisterOperationCaption would create a new
// table holding just that entry.
void FinalizeOperationsUnit() { gCaptions.reset(); }

}  // namespace business
