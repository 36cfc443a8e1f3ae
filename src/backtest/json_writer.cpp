/*
 * Builds the result of a sweep or a merge as one JSON document in memory and appends its text to
 * the caller's string. The inputs are copied from ResultInputs, the summary comes from one Compare
 * over all rows, and each row then becomes an object in one list. Shares, intervals and ratios
 * that a row does not store are worked out from its counts on the way. ordered_json keeps keys in
 * the order of insertion, and a missing value is written as null, so every row object has the same
 * keys.
 */
#include "backtest/json_writer.h"

#include <nlohmann/json.hpp>

#include "backtest/comparison.h"
#include "backtest/result_text.h"
#include "output/json_format.h"

namespace tovelmark::backtest {

namespace {

// A setting that is an integer as a JSON number; the text itself where it is none, which rows
// made by MakeRow or read by ReadCsv never hold.
nlohmann::ordered_json IntegerOrText(const std::string& text) {
    // The number is tried first, so a text "37" leaves as 37 without quotes. A text that
    // ParseNumber refuses is kept as a string rather than dropped or turned into 0.
    std::int64_t value = 0;
    if (ParseNumber(text, value)) return value;
    return text;
}

// A stop value or loss limit: null when off.
nlohmann::ordered_json LimitJson(const std::string& text) {
    // The word for "off" is taken from LossLimitName, so it is not spelled out here a second time;
    // stop values are held against the same word.
    if (text == LossLimitName(std::nullopt)) return nullptr;
    return IntegerOrText(text);
}

}  // namespace

void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs) {
    using Json = nlohmann::ordered_json;
    Json files = Json::array();
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        Json file = {{"name", inputs.files[i]}};
        // After a merge the inputs are CSVs and no spin counts are filled in, so the list can be
        // shorter than the files; the key is then left out.
        if (i < inputs.spins.size()) file["spins"] = inputs.spins[i];
        files.push_back(std::move(file));
    }
    // The test asks whether a value is there, not what it is: a seed of 0 is written as 0, an
    // unset one as null.
    const auto optional_number = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    const Comparison c = Compare(rows);
    // The file list changes its key with its meaning: "csvDateien" for merged CSVs, "dateien" for
    // played permanences. "laeufe" in the summary counts the rows at hand, which for one shard can
    // be fewer than "rasterLaeufe", the whole grid.
    Json document = {
        {std::string(output::kFormatKey), output::kFormatVersion},
        {"programm", "tovelmark-backtest"},
        {"eingaben",
         {{inputs.merged ? "csvDateien" : "dateien", files},
          {"zufall", optional_number(inputs.random_spins)},
          {"seed", optional_number(inputs.seed)},
          {"zufallsbasis", inputs.replicates},
          {"shard", {{"teil", inputs.shard}, {"von", inputs.shards}}},
          {"rasterLaeufe", inputs.grid_runs},
          {"einstellungen", inputs.kept_settings ? Json(*inputs.kept_settings) : Json(nullptr)}}},
        {"zusammenfassung",
         {{"laeufe", rows.size()},
          {"mitEinsatz", c.staked},
          {"signifikant", c.significant},
          {"verschiedeneErgebnisse", c.staked_results},
          {"verschiedeneSignifikant", c.significant_results},
          {"bonferroniUeber", c.grid_runs},
          {"eWertMittel", c.mean_evidence},
          {"rasterBesser", c.any},
          {"verglichen", c.compared},
          {"durchZufallErwartet", c.by_chance},
          {"pUnter5Prozent", c.raw},
          {"holmUnter5Prozent", c.holm},
          {"mitRegel", c.with_rule},
          {"hinweis", ComparisonNote(rows)}}},
    };
    Json list = Json::array();
    const auto optional = [](const auto& value) { return value ? Json(*value) : nullptr; };
    for (const Row& r : rows) {
        const Share won = WilsonShare(r.sessions_won, r.sessions());
        const Share fair_won = WilsonShare(r.baseline_won, r.baseline_sessions);
        const auto ratio = [](std::int64_t a, std::int64_t b) {
            // A count of zero below the line gives no value and so null: 600 coups in 4 evenings
            // give 150, in 0 evenings null.
            return b > 0 ? std::optional<double>(static_cast<double>(a) / static_cast<double>(b)) : std::nullopt;
        };
        const std::optional<double> coups_per_session = ratio(r.coups, r.sessions());
        const std::optional<double> fair_mean = ratio(r.baseline_net, r.baseline_sessions);
        // GridRuns looks at all rows, so "laeufeImRaster" is the same number in each object.
        list.push_back({{"lauf", r.run},
                        {"spielstart", IntegerOrText(r.game_start)},
                        {"spielende", IntegerOrText(r.game_end)},
                        {"stop", LimitJson(r.stop)},
                        {"verlustgrenze", LimitJson(r.loss_limit)},
                        {"vergleich", r.gates},
                        {"satz", r.placement},
                        {"erwartung", r.expected},
                        {"coups", r.coups},
                        {"coupsMitEinsatz", r.staked_coups},
                        {"einsatz", r.units_staked},
                        {"gewinn", r.units_won},
                        {"netto", r.net},
                        {"rendite", optional(r.rate)},
                        {"kiUnten", optional(r.low)},
                        {"kiOben", optional(r.high)},
                        {"hausvorteilImKi", optional(r.edge_inside())},
                        {"maxDrawdown", r.max_drawdown},
                        {"laengsteSerieOhneGewinn", r.longest_dry},
                        {"stopps", r.stops},
                        {"verlustgrenzeErreicht", r.loss_limits},
                        {"kiAussagekraeftig", r.meaningful()},
                        {"z", optional(r.z)},
                        {"p", optional(r.p)},
                        {"pExakt", r.exact},
                        {"pHolm", optional(r.p_holm)},
                        {"zufallsbasisP", optional(r.baseline_p)},
                        {"zufallslaeufe", r.baseline_runs},
                        {"sitzung", r.session},
                        {"sitzungen", r.sessions()},
                        {"sitzungenGewonnen", r.sessions_won},
                        {"sitzungenVerloren", r.sessions_lost},
                        {"sitzungenOffen", r.sessions_open},
                        {"anteilGewonnen", optional(won.share)},
                        {"anteilGewonnenKiUnten", optional(won.low)},
                        {"anteilGewonnenKiOben", optional(won.high)},
                        {"nettoJeSitzung", optional(r.session_mean)},
                        {"nettoJeSitzungKiUnten", optional(r.session_low)},
                        {"nettoJeSitzungKiOben", optional(r.session_high)},
                        {"sitzungsnettoMedian", optional(r.session_median)},
                        {"sitzungsnetto5", optional(r.session_p5)},
                        {"sitzungsnetto95", optional(r.session_p95)},
                        {"coupsJeSitzung", optional(coups_per_session)},
                        {"eWertLn", r.log_evidence},
                        {"signifikant", r.significant},
                        {"laeufeImRaster", GridRuns(rows)},
                        {"zufallsbasisSitzungen", r.baseline_sessions},
                        {"zufallsbasisAnteilGewonnen", optional(fair_won.share)},
                        {"zufallsbasisNettoJeSitzung", optional(fair_mean)}});
    }
    // Added last, so that the inputs and the summary stand before the long list of runs.
    document["laeufe"] = std::move(list);
    // Names and texts may hold bytes that are no valid UTF-8. The default handler would throw on
    // them and lose the result; with replace they become U+FFFD. Umlauts stay as UTF-8, since
    // escaping to ASCII is off.
    out += document.dump(1, ' ', false, Json::error_handler_t::replace);
    out.push_back('\n');
}

}  // namespace tovelmark::backtest
