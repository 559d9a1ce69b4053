// The texts the bank driver shows the user, in one table: its errors and questions, the messages of
// the bank formats' import and export, the captions of its choices. Texts only; the code that
// raises them fills the %s and %d placeholders (vcl::Format).
//
//   throw vcl::EArgumentNilException(hbd::SPaymentOrderDataMissing);
#pragma once

#include <array>

namespace hbd {

/// An IBAN country asked for by an index outside the list: the index.
inline constexpr const char16_t* SIBANCountryIndexOutOfRange = u"Index země IBAN mimo rozsah: %d";
/// The certificate store's "object or property not found".
inline constexpr const char16_t* SCryptNotFound = u"Nelze najít objekt nebo vlastnost.";
inline constexpr const char16_t* SCryptNoKeyProperty = u"Certifikát nemá přiřazený soukromý klíč.";
inline constexpr const char16_t* SCryptNoDecryptCert =
    u"Nelze najít certifikát a soukromý klíč pro dešifrování.";
inline constexpr const char16_t* SCryptMsgError =
    u"Při provádění kryptografické operace se zprávou došlo k chybě.";
inline constexpr const char16_t* SCryptBadAlgorithm = u"Zadán neplatný algoritmus.";
/// A bank-file encoding outside the enumeration: its ordinal.
inline constexpr const char16_t* SUnknownFileEncoding = u"Neznámé kódování bankovního souboru %d";
/// The undetermined value of a choice.
inline constexpr const char16_t* SUndetermined = u"Neurčen";
/// A certificate in one line: its subject, issuer and the last day it is valid.
inline constexpr const char16_t* SCertificateDescription = u"Vystaveno pro: %s, vystavil: %s, platný do: %s";
inline constexpr const char16_t* SNoCertificateContext = u"Není nastavený certifikační kontext";
/// The private key's provider information cannot be read: the system's error code and text.
inline constexpr const char16_t* SKeyProvInfoNotRead =
    u"Selhalo získání vlastnosti CERT_KEY_PROV_INFO_PROP_ID certifikátu (Last error: %d = %s)";
/// The private key's provider information cannot be set: the system's error code and text.
inline constexpr const char16_t* SKeyProvInfoNotSet =
    u"Chyba při nastavování informací o poskytovateli kryptovacích služeb na privátním klíči (Last error: %d = %s)";
/// Any other certificate-store failure: the system's error code and text.
inline constexpr const char16_t* SCryptoAPIError = u"Chyba CryptoAPI: (%d) \r\n%s";
/// A bank outside the enumeration: its ordinal.
inline constexpr const char16_t* SUnknownBank = u"Neznámá banka %d";
/// A country added to the enumeration that the code has no branch for.
inline constexpr const char16_t* SCountryNotHandled = u"Neošetřena vidlička po rozšířeni typu TQvHBDCountry";
/// A bank-file encoding outside the enumeration: its ordinal and name.
inline constexpr const char16_t* SUnknownFileEncodingNamed = u"Neznámé kódování bankovního souboru %d (%s)";
/// The system errors a file operation reports, in Czech (ENOENT ... ENOEXEC).
inline constexpr const char16_t* SErrNoSuchFile = u"Soubor nebo adresář neexistuje.";
inline constexpr const char16_t* SErrAccessDenied = u"Přístup byl odepřen.";
inline constexpr const char16_t* SErrNotPermitted = u"Operace není povolena.";
inline constexpr const char16_t* SErrDiskFull = u"Na disku není volné místo.";
inline constexpr const char16_t* SErrQuotaExceeded = u"Byla překročena disková kvóta.";
inline constexpr const char16_t* SErrReadOnlyFileSystem = u"Souborový systém je jen pro čtení.";
inline constexpr const char16_t* SErrIsDirectory = u"Je to adresář, ne soubor.";
inline constexpr const char16_t* SErrNotDirectory = u"Část cesty není adresář.";
inline constexpr const char16_t* SErrFileExists = u"Soubor již existuje.";
inline constexpr const char16_t* SErrInputOutput = u"Chyba vstupu/výstupu zařízení.";
inline constexpr const char16_t* SErrNameTooLong = u"Jméno souboru je příliš dlouhé.";
inline constexpr const char16_t* SErrTooManyLinks = u"Příliš mnoho symbolických odkazů.";
inline constexpr const char16_t* SErrTooManyOpenFiles = u"Je otevřeno příliš mnoho souborů.";
inline constexpr const char16_t* SErrBusy = u"Zařízení nebo prostředek je používán.";
inline constexpr const char16_t* SErrTextFileBusy = u"Soubor je právě používán.";
inline constexpr const char16_t* SErrFileTooBig = u"Soubor je příliš velký.";
inline constexpr const char16_t* SErrNotExecutable = u"Soubor není spustitelný program.";
/// A path that names a device, a pipe or a socket instead of a file.
inline constexpr const char16_t* SErrNotRegularFile =
    u"Není to obyčejný soubor (je to zařízení, roura nebo soket).";
inline constexpr const char16_t* SOutOfMemory = u"Nedostatek paměti.";
/// An outside program cannot be started: the program, the property naming it and the system's reason.
inline constexpr const char16_t* SProgramNotStarted = u"Program %s (vlastnost %s) nelze spustit:\r\n%s";
/// A configured command line with a quote that is not closed (why its program cannot be started).
inline constexpr const char16_t* SCommandLineQuoteNotClosed = u"Příkazový řádek obsahuje neuzavřené uvozovky.";
/// A command line that cannot be kept in the settings: the command line; why and the rule follow.
inline constexpr const char16_t* SCommandLineRefused = u"Příkazový řádek \"%s\" nelze použít.";
/// How quotes are written in a command line.
inline constexpr const char16_t* SCommandLineQuoteRule =
    u"Každé uvozovky ' a \" je třeba uzavřít; samotnou uvozovku zapište mimo uvozovky jako \\' nebo \\\".";
/// An outside program ended with an error: the program, the property and the exit code.
inline constexpr const char16_t* SProgramFailed =
    u"Program %s (vlastnost %s) skončil s chybou (návratový kód %d).";
/// An outside program was stopped after its time: the program, the property and the seconds.
inline constexpr const char16_t* SProgramTimedOut =
    u"Program %s (vlastnost %s) neskončil do %d s, proto byl ukončen.";
/// A buffer size given in bytes that is odd.
inline constexpr const char16_t* SBadBufferSize = u"Špatná velikost bufferu.";
inline constexpr const char16_t* SNoPropertiesDialog = u"Ovladač nemá dialog vlastností.";
inline constexpr const char16_t* SPaymentOrderDataMissing = u"Data platebního příkazu nejsou zadána.";
/// Before the reason the payment order's bytes do not parse.
inline constexpr const char16_t* SPaymentOrderNotRead = u"Platební příkaz nelze přečíst.\r\n";
/// A payment order of no bytes at all.
inline constexpr const char16_t* SPaymentOrderEmpty = u"Platební příkaz je prázdný: nemá ani jeden bajt.";
inline constexpr const char16_t* SStatementTooLarge = u"Dokument výpisu je příliš velký.";
/// Before the reason the statement document cannot be saved.
inline constexpr const char16_t* SStatementNotSaved = u"Dokument výpisu nelze uložit.\r\n";
/// The extra property ReceivedDataEncoding names an encoding the statement document is not written in.
inline constexpr const char16_t* SStatementEncodingUnknown =
    u"Kódování \"%s\" (vlastnost ReceivedDataEncoding) není podporováno; zadejte UTF-16LE nebo UTF-8.";
inline constexpr const char16_t* SPropertiesDataMissing = u"Data vlastností nejsou zadána.";
/// A negative buffer size: the size in characters.
inline constexpr const char16_t* SInvalidCharBufferSize = u"Neplatná velikost bufferu %d znaků.";
/// A string longer than the caller's buffer: the buffer's size and the string's length, in characters.
inline constexpr const char16_t* SCharBufferTooSmall =
    u"Buffer pro zápis řetězce je příliš malý. Velikost bufferu %d znaků. Pokus o zápis %d znaků";
inline constexpr const char16_t* SCharBufferMissing = u"Buffer pro zápis řetězce není zadán.";
inline constexpr const char16_t* SPropertiesDialogNotShown = u"Dialog vlastností nelze zobrazit.";
/// The payment export's question: its caption, the file-naming prompt and the domestic/foreign prompt.
inline constexpr const char16_t* SExportCaption = u"Parametry výstupu";
inline constexpr const char16_t* SExportFileNaming = u"Označení souboru:";
inline constexpr const char16_t* SExportKind = u"Tuzemský(T)/Zahraniční(Z):";
/// A file that cannot be created: its path.
inline constexpr const char16_t* SFileCannotBeCreated = u"Soubor %s nelze vytvořit.";
/// A file-naming prefix that cannot start a payment file's name: the prefix; the rule follows.
inline constexpr const char16_t* SFileNamingRefused = u"Označení souboru \"%s\" nelze použít.";
/// A file-naming prefix with a character outside letters, digits, "-" and "_".
inline constexpr const char16_t* SPrefixRefused =
    u"Označení souboru smí obsahovat jen písmena A-Z a a-z, číslice, \"-\" a \"_\".";
inline constexpr const char16_t* SPrefixStart =
    u"Označení souboru musí začínat písmenem A-Z nebo a-z nebo číslicí.";
/// Every file name of the day is taken: the count and the first and last name.
inline constexpr const char16_t* SAllNamesTaken =
    u"Soubor plateb nelze vytvořit: všech %d jmen souborů dne (%s až %s) je obsazeno.";
inline constexpr const char16_t* SPaymentFileCreated = u"Elektronický platební příkaz byl úspěšně vytvořen.";
/// Before the path of the payment file written.
inline constexpr const char16_t* SPaymentFile = u"Soubor plateb: ";
/// A payment document without a Rows element: the root element's name.
inline constexpr const char16_t* SNotAPaymentOrder =
    u"Dokument není platební příkaz: kořenový element <%s> nemá element Rows s platbami (Row).";
inline constexpr const char16_t* SNoPayments =
    u"Platební příkaz neobsahuje žádnou platbu: element Rows je prázdný.";
/// A payment value that does not parse: the row, the value and the element.
inline constexpr const char16_t* SValueCannotBeRead =
    u"Řádek %d platebního příkazu:\r\nhodnotu \"%s\" elementu %s nelze přečíst.";
/// A payment that cannot be paid: its row, and the value where one is named.
inline constexpr const char16_t* SAmountMissing =
    u"Řádek %d platebního příkazu:\r\nchybí částka (element Amount).";
inline constexpr const char16_t* SAmountNotPositive =
    u"Řádek %d platebního příkazu:\r\nčástka \"%s\" není kladná.";
/// ... an amount above zero that rounds to no hundredth.
inline constexpr const char16_t* SAmountRoundsToZero =
    u"Řádek %d platebního příkazu:\r\nčástka \"%s\" je po zaokrouhlení na haléře nulová.";
/// ... the row, the amount and the most digits of its hundredths.
inline constexpr const char16_t* SAmountTooWide =
    u"Řádek %d platebního příkazu:\r\nčástka \"%s\" má v haléřích více než %d číslic a do souboru plateb se nevejde.";
inline constexpr const char16_t* SPayeeAccountMissing =
    u"Řádek %d platebního příkazu:\r\nchybí účet příjemce (element TargetBankAccount).";
inline constexpr const char16_t* SPayeeAccountNotDomestic =
    u"Řádek %d platebního příkazu:\r\n\"%s\" elementu TargetBankAccount není tuzemský účet (předčíslí nejvýše "
    u"6 číslic, číslo nejvýše 10 číslic, kód banky 4 číslice) ani IBAN takového účtu.";
inline constexpr const char16_t* SPayeeAccountBadIBAN =
    u"Řádek %d platebního příkazu:\r\n\"%s\" elementu TargetBankAccount není IBAN: kontrolní číslice nesouhlasí.";
/// The ordering account given in the order, which is no domestic account nor the IBAN of one: its text.
inline constexpr const char16_t* SOrderingAccountNotDomestic =
    u"\"%s\" elementu BankAccount (účet příkazce) není tuzemský účet (předčíslí nejvýše 6 číslic, číslo nejvýše "
    u"10 číslic, kód banky 4 číslice) ani IBAN takového účtu.";
/// The statement folder (ImportPath) does not exist: its path.
inline constexpr const char16_t* SFolderMissing =
    u"Adresář %s (vlastnost ImportPath) neexistuje, proto nelze v operaci pokračovat.";
/// The statement folder (ImportPath) is a file: its path.
inline constexpr const char16_t* SFolderIsNoFolder =
    u"Cesta %s (vlastnost ImportPath) není adresář, proto nelze v operaci pokračovat.";
/// The caption of the statement-file choice.
inline constexpr const char16_t* SSelectStatement = u"Vyberte prosím soubor výpisu";
/// A statement folder without statement files: its path.
inline constexpr const char16_t* SNoStatementFiles = u"Ve složce %s není žádný soubor výpisu (*.TXT).";
/// A statement file that does not exist: its path.
inline constexpr const char16_t* SFileMissing = u"Soubor %s neexistuje.";
/// A statement file that does not exist under a name holding U+FFFD, which most likely stands in place
/// of bytes that are not UTF-8 text: its path.
inline constexpr const char16_t* SFileNameNotUtf8 =
    u"Soubor %s\r\nnelze otevřít: jeho jméno není text v UTF-8 (znak \uFFFD stojí místo bajtů, které do "
    u"UTF-8 "
    u"nepatří). Přejmenujte jej.";
/// A statement file that is the file the host has the statement document written into: its path.
inline constexpr const char16_t* SStatementIsTheDocumentFile =
    u"Soubor %s\r\nnelze načíst: dokument výpisu se má zapsat do téhož souboru (vlastnost ReceivedDataFile) "
    u"a "
    u"nahradil by jej.";
/// A statement file that cannot be read: its path.
inline constexpr const char16_t* SFileCannotBeRead = u"Soubor %s nelze načíst.";
/// No statement folder is set in the driver's properties.
inline constexpr const char16_t* SImportPathNotSet =
    u"Není nastaven adresář bankovních výpisů (vlastnost ImportPath), proto nelze v operaci pokračovat.\r\n"
    u"Nastavte jej ve vlastnostech ovladače, na stránce Bankovní výpisy.";
/// A statement file without a line: its path.
inline constexpr const char16_t* SFileEmpty = u"Soubor %s neobsahuje žádný řádek výpisu: je prázdný.";
/// A file no line of which has the statement's 35 fields: its path and the count of its lines (2 or
/// more; SNoStatementLineOfOne for one).
inline constexpr const char16_t* SNoStatementLine =
    u"Soubor %s není soubor výpisu: žádný z jeho %d neprázdných řádků nemá 35 polí.";
inline constexpr const char16_t* SNoStatementLineOfOne =
    u"Soubor %s není soubor výpisu: jeho jediný neprázdný řádek nemá 35 polí.";
/// A statement file all lines of which were skipped: its path and the count of lines (2 or more;
/// SNoPaymentOfOne for one).
inline constexpr const char16_t* SNoPayment =
    u"Soubor %s neobsahuje žádnou platbu: všech %d řádků výpisu bylo vynecháno.";
inline constexpr const char16_t* SNoPaymentOfOne =
    u"Soubor %s neobsahuje žádnou platbu: jeho jediný řádek výpisu byl vynechán.";
/// A statement field that does not parse: the line, the field's number and name, and the value.
inline constexpr const char16_t* SFieldCannotBeRead =
    u"Řádek %d výpisu, pole %d (%s): hodnotu \"%s\" nelze přečíst.";
/// A statement file larger than the driver reads: its size and the most it reads, in bytes.
inline constexpr const char16_t* SStatementFileTooLarge = u"Soubor má %s bajtů, víc než %s, které ovladač přečte.";
/// A statement line without an end in sight: the line and the most characters a line may have.
inline constexpr const char16_t* SStatementLineTooLong =
    u"Řádek %d výpisu je delší než %d znaků; řádek výpisu má 35 krátkých polí.";
/// A statement file in UTF-16 (little-endian) read in another encoding: the encoding in force.
inline constexpr const char16_t* SStatementIsUtf16 =
    u"Soubor je v kódování UTF-16 (začíná značkou pořadí bajtů FF FE), ale výpisy se čtou v kódování %s. "
    u"Přečte jej kódování importu UTF_16 (vlastnosti SupportEncoding=A a ImportEncoding=5).";
/// A statement file in UTF-16 with the big-endian byte order, which no encoding setting reads.
inline constexpr const char16_t* SStatementIsUtf16BigEndian =
    u"Soubor je v kódování UTF-16 s pořadím bajtů big-endian (začíná značkou FE FF), které ovladač nečte. "
    u"Uložte jej v kódování UTF-16LE a nastavte kódování importu UTF_16 (vlastnosti SupportEncoding=A a "
    u"ImportEncoding=5).";
/// A statement file in UTF-16 without a byte-order mark, read in another encoding: the encoding in force.
inline constexpr const char16_t* SStatementIsUtf16Unmarked =
    u"Soubor je v kódování UTF-16 (bez značky pořadí bajtů: každý druhý bajt jeho textu je nulový), ale "
    u"výpisy se čtou v kódování %s. Přečte jej kódování importu UTF_16 (vlastnosti SupportEncoding=A a "
    u"ImportEncoding=5).";
/// A statement file in UTF-16 with the big-endian byte order and without a byte-order mark.
inline constexpr const char16_t* SStatementIsUtf16BigEndianUnmarked =
    u"Soubor je v kódování UTF-16 s pořadím bajtů big-endian (bez značky pořadí bajtů: každý druhý bajt "
    u"jeho textu je nulový), které ovladač nečte. Uložte jej v kódování UTF-16LE a nastavte kódování "
    u"importu UTF_16 (vlastnosti SupportEncoding=A a ImportEncoding=5).";
/// A statement file that begins with the UTF-8 byte-order mark, read in another encoding: the
/// encoding in force.
inline constexpr const char16_t* SStatementIsUtf8Marked =
    u"Soubor je v kódování UTF-8 (začíná značkou pořadí bajtů EF BB BF), ale výpisy se čtou v kódování %s. "
    u"Přečte jej kódování importu UTF_8 (vlastnosti SupportEncoding=A a ImportEncoding=1).";
/// A statement file in UTF-8 without the mark, read in a single-byte encoding: the first line with a
/// letter written in UTF-8, and the encoding in force.
inline constexpr const char16_t* SStatementIsUtf8 =
    u"Soubor je v kódování UTF-8 (řádek %d obsahuje znaky zapsané v UTF-8), ale výpisy se čtou "
    u"v kódování %s. Přečte jej kódování importu UTF_8 (vlastnosti SupportEncoding=A a ImportEncoding=1).";
/// A statement file read in UTF-8 that holds a byte no UTF-8 text holds: the line and the byte.
inline constexpr const char16_t* SStatementNotUtf8 =
    u"Soubor není v kódování UTF-8, ve kterém se výpisy čtou (vlastnosti SupportEncoding=A a "
    u"ImportEncoding=1): řádek %d obsahuje bajt %s, který do textu v UTF-8 nepatří. Soubor v jednobajtovém "
    u"kódování přečte ImportEncoding=0 (WINDOWS_1250), 2 (ISO_8859_2), 3 (CP_852) nebo 4 (CP_895).";
/// A statement file read in UTF-16 that holds no zero byte, as every text of ASCII letters and
/// digits in UTF-16 does: a file in a single-byte encoding or in UTF-8.
inline constexpr const char16_t* SStatementNotUtf16 =
    u"Soubor není v kódování UTF-16, ve kterém se výpisy čtou (vlastnosti SupportEncoding=A a "
    u"ImportEncoding=5): nemá ani jeden nulový bajt, jaký má každý text v UTF-16. Soubor v UTF-8 přečte "
    u"ImportEncoding=1, soubor v jednobajtovém kódování ImportEncoding=0 (WINDOWS_1250), 2 (ISO_8859_2), "
    u"3 (CP_852) nebo 4 (CP_895).";
/// The caption before the statement day.
inline constexpr const char16_t* SFromDay = u"Ze dne:";

/// Captions of the parameter data types, in the order text, integer, Boolean, float, money, date,
/// time, date and time, long text.
inline constexpr std::array<const char16_t*, 9> SDataTypeCaptions = {
    u"Text", u"Celé číslo", u"Ano/Ne", u"Desetinné číslo", u"Peníze",
    u"Datum", u"Čas", u"Datum a čas", u"Dlouhý text"};
/// What happens to a statement file after it was processed, indexed by the blob's
/// `StatementFileAfterProcess` (0 keep, 1 move to the chosen folder, 2 delete).
inline constexpr std::array<const char16_t*, 3> SStatementFileAfterProcess = {
    u"Ponechat v původní složce", u"Přesunout do vybrané složky", u"Smazat"};
/// The four kinds of tax-base correction.
inline constexpr std::array<const char16_t*, 4> STaxBaseCorrections = {
    u"Oprava daně u dlužníků v insolvenčním řízení",
    u"Zaplacení po opravě daně u dlužníků v insolvenčním řízení",
    u"Oprava základu daně u nedobytných pohledávek",
    u"Dodatečná oprava základu daně u nedobytných pohledávek"};
/// The reporting kinds.
inline constexpr std::array<const char16_t*, 7> SReportingKinds = {
    u"Nevykazovat", u"Odeslání", u"Změna odběratele", u"Vrácení", u"Oprava", u"Nedefinováno",
    u"Vrácení nebo oprava"};

/// How payment orders use the SEPA XML format.
inline constexpr std::array<const char16_t*, 4> SSEPAPaymentOrderSettings = {
    u"Nepoužívat SEPA ISO XML", u"Používat pouze SEPA ISO XML",
    u"SEPA ISO XML pouze pro příkazy do oblasti SEPA", u"SEPA ISO XML pro všechny zahraniční příkazy"};
/// How statements use the SEPA XML format.
inline constexpr std::array<const char16_t*, 3> SSEPAStatementSettings = {
    u"Nepoužívat výpis SEPA ISO XML", u"Používat pouze výpis SEPA ISO XML", u"Používat oba formáty naráz"};
/// A dialog is asked for where no user interface runs: the dialog's caption.
inline constexpr const char16_t* SDialogNotShown =
    u"Dialog \"%s\" nelze zobrazit: uživatelské rozhraní není k dispozici.";

/// The caption of the statement import's error messages.
inline constexpr const char16_t* SErrorCaption = u"CHYBA";
/// The name of the bank hbbNone.
inline constexpr const char16_t* SNoBankName = u"<Žádná>";
}  // namespace hbd
