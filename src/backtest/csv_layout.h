#pragma once

// The columns of a result CSV (WriteCsv, ReadCsv): the header line of this version and the
// number of fields of every earlier one, which the reader still takes. Internal to the writer
// and the reader.
#include <cstddef>
#include <string_view>

namespace tovelmark::backtest {

inline constexpr std::string_view kCsvHeader =
    "Lauf;Spielstart;Spielende;Stop;Vergleich;Satz;Erwartung;Coups;Coups mit Einsatz;Einsatz;Gewinn;Netto;"
    "Rendite;KI unten;KI oben;Hausvorteil im KI;Max. Drawdown;Längste Serie ohne Gewinn;Stopps;"
    "Verlustgrenze;Verlustgrenze erreicht;z;p;p exakt;p (Holm);KI aussagekräftig;Zufallsbasis p;Zufallsläufe;"
    "Sitzung;Sitzungen;Sitzungen gewonnen;Sitzungen verloren;Sitzungen offen;Netto je Sitzung;"
    "Netto je Sitzung KI unten;Netto je Sitzung KI oben;Sitzungsnetto Median;Sitzungsnetto 5 %;"
    "Sitzungsnetto 95 %;ln E;Signifikant;Läufe im Raster;Zufallsbasis Sitzungen;Zufallsbasis Sitzungen gewonnen;"
    "Zufallsbasis Netto;Zufallsläufe ab;Zufallsläufe gespielt;Zufallsläufe mit Netto ≥;Seed;Zufall";
inline constexpr std::size_t kCsvFields = 50;
inline constexpr std::size_t kCsvFieldsBeforeTheSeed = 48;   // results written before the seed was kept: none
inline constexpr std::size_t kCsvFieldsBeforeSessions = 28;  // results written before sessions: "datei", no e-value,
                                                             // all R replicates, their count from p
inline constexpr std::size_t kCsvFieldsBeforeTheLossLimit = 19;  // results written before it existed: "aus"
inline constexpr std::size_t kCsvFieldsBeforeTheTest = 21;       // results written before the test existed

}  // namespace tovelmark::backtest
