// The messages the memory datasets and sorters show the user, in one table: records too large for
// the memory, the load's progress and its questions, the sorter's missing set-up. Texts only; the
// code that shows them fills the %d placeholders (vcl::Format).
//
//   core::WaitWinManager().Start(cmpl::SLoadingCaption, cmpl::SLoadingData, -1, 0);
#pragma once

namespace cmpl {

/// A memory dataset's record larger than the limit: the limit and the record's size.
inline constexpr const char16_t* SRecordSizeOverflow =
    u"Byla překročena velikost paměti pro řádek datasetu (max. možná velikost %0:d, aktuální velikost %1:d).";
/// A record of the platform's memory dataset larger than its limit, with what to do about it.
inline constexpr const char16_t* SMemoryRecordTooLarge =
    u"Byla překročena max. velikost alokované paměti pro řádek datasetu.\r\n"
    u"K této situaci může dojít, pokud select dotaz vrací víc sloupců s text. výrazy.\r\n"
    u"Pokud byla použita konstrukce pro vrácení všech sloupců (select * from ...), je vhodné vrátit jen "
    u"sloupce, které jsou skutečně potřeba.\r\n"
    u"Pokud se vracejí jen sloupce, které jsou potřeba, přetypujte sloupce pomocí CAST funkce na text. typ "
    u"s určenou délkou.";
/// A table open so long that it has given every record id there is (close it to start again).
inline constexpr const char16_t* SRecordIdsExhausted =
    u"Byl vyčerpán rozsah identifikátorů záznamů datasetu; dataset je třeba zavřít a znovu otevřít.";
/// The caption and the first text of the wait window while records load.
inline constexpr const char16_t* SLoadingCaption = u"Nahrávám";
inline constexpr const char16_t* SLoadingData = u"Nahrávají se data";
/// The wait window's text as the load goes on: the records loaded so far.
inline constexpr const char16_t* SLoadedRecords = u"Nahráno %d záznamů";
/// The caption of the load's questions.
inline constexpr const char16_t* SConfirmation = u"Potvrzení";
/// The question after a long load: the seconds it has run.
inline constexpr const char16_t* SLoadTakesLong = u"Nahrávání probíhá déle než %d vteřin, chcete pokračovat?";
/// The notice after the user stopped the load.
inline constexpr const char16_t* SLoadInterrupted = u"Z důvodu přerušení nebude zobrazený obsah úplný";
/// A sorter run without its set-up.
inline constexpr const char16_t* SSorterWithoutCrate = u"Nebyly předány informace potřebné k setřídění datasetu.";

}  // namespace cmpl
