/*
 * Turns the figures of a run into a Row, judges all rows of a grid together and sorts them.
 * MakeRow fills a row from one run alone, with the evidence still as the run left it. AdjustHolm
 * then needs every row at once, because both of its corrections depend on how many runs are
 * compared, and it overwrites the evidence with the judged value. Rank by Evidence reads that
 * value and the significant flag, so it belongs after AdjustHolm; the other keys use figures that
 * MakeRow already set.
 */
#include "backtest/result.h"

#include <algorithm>
#include <cmath>

namespace tovelmark::backtest {

namespace {

// The tier of the evidence ranking, smaller is better: the verdict alone.
int Tier(const Row& row) {
    if (row.staked_coups <= 0) return 2;
    return row.significant ? 0 : 1;
}

// The value of a sort key, larger is better; none goes last.
std::optional<double> Merit(const Row& row, SortKey key) {
    // Keys where small is good are negated, so Rank can compare every key from high to low: a
    // drawdown of 30 becomes -30 and sorts before -50. Run leaves the switch and is negated below
    // in the same way.
    switch (key) {
        case SortKey::Evidence: return row.log_evidence;
        case SortKey::Net: return static_cast<double>(row.net);
        case SortKey::Rate: return row.rate;
        case SortKey::Low: return row.low;
        case SortKey::Drawdown: return -static_cast<double>(row.max_drawdown);
        case SortKey::Dry: return -static_cast<double>(row.longest_dry);
        case SortKey::Run: break;
    }
    return -static_cast<double>(row.run);
}

}  // namespace

std::uint64_t GridRuns(const std::vector<Row>& rows) {
    // Starts at the number of rows, so rows with an unknown grid (0) still count themselves: 10
    // rows with grid_runs 40 give 40, with 0 they give 10.
    std::uint64_t m = rows.size();
    for (const Row& r : rows) m = std::max(m, r.grid_runs);
    return m;
}

std::optional<bool> Row::edge_inside() const {
    // Both bounds are needed; an edge lying exactly on a bound counts as inside.
    if (!low || !high) return std::nullopt;
    return *low <= kHouseEdge && kHouseEdge <= *high;
}

Row MakeRow(std::uint64_t run, const Settings& s, const RunFigures& f) {
    Row row;
    row.run = run;
    row.game_start = std::to_string(s.game_start);
    row.game_end = std::to_string(s.game_end);
    row.stop = StopName(s.stop);
    row.loss_limit = LossLimitName(s.loss_limit);
    row.gates = GatesName(s.gates);
    row.placement = PlacementName(s.placement);
    row.expected = s.expected ? s.expected->name : "standard";
    row.coups = f.coups;
    row.staked_coups = f.staked_coups;
    row.units_staked = f.units_staked;
    row.units_won = f.units_won;
    row.net = f.net();
    const ReturnEstimate e = EstimateReturn(f);
    row.rate = e.rate;
    row.low = e.low;
    row.high = e.high;
    row.max_drawdown = f.max_drawdown;
    row.longest_dry = f.longest_dry;
    row.stops = f.stops;
    row.loss_limits = f.loss_limits;
    const EdgeTest test = TestAgainstHouseEdge(f);
    row.z = test.z;
    row.p = test.p;
    row.exact = test.exact;
    row.session = SessionName(s.session);
    row.sessions_won = f.sessions_won;
    row.sessions_lost = f.sessions_lost;
    row.sessions_open = f.sessions_open;
    const SessionNets nets = SummariseSessions(f.session_nets);
    row.session_mean = nets.mean;
    row.session_low = nets.low;
    row.session_high = nets.high;
    row.session_median = nets.median;
    row.session_p5 = nets.p5;
    row.session_p95 = nets.p95;
    row.log_evidence = f.log_wealth;
    row.log_peak = f.log_peak;
    return row;
}

void SetBaseline(Row& row, std::int64_t replicates, std::int64_t first, std::int64_t played, std::int64_t as_high) {
    row.baseline_runs = replicates;
    row.baseline_first = first;
    row.baseline_played = played;
    row.baseline_as_high = as_high;
    // Divides by the replicates played here, not by all of them: 4 as high out of 99 played gives
    // 5/100 = 0.05. The added 1 keeps the share above zero and gives 1 when none were played.
    row.baseline_p = static_cast<double>(1 + as_high) / static_cast<double>(played + 1);
}

void AdjustHolm(std::vector<Row>& rows) {
    std::vector<std::optional<double>> p;
    p.reserve(rows.size());
    // Rows without a tested p still push an empty entry, so that adjusted[i] belongs to rows[i].
    for (const Row& r : rows) p.push_back(r.tested_p());
    const std::vector<std::optional<double>> adjusted = HolmAdjust(p);
    const std::uint64_t m = GridRuns(rows);
    const double threshold = VerdictThreshold(m);  // what the runs' bettors aimed at
    std::vector<std::optional<double>> judged(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        r.p_holm = adjusted[i];
        // A row read back holds the judged e-value and no peak: it reaches the threshold exactly
        // when it was judged there, so judging it again changes nothing.
        r.log_evidence = StoppedEvidence(std::max(r.log_peak, r.log_evidence), r.log_evidence, threshold);
        r.log_peak = r.log_evidence;  // judged: what a row read back holds
        // Other rows keep an empty entry but still count in m, so leaving them out does not loosen
        // the correction.
        if (r.staked_coups > 0 && BetterThanEdge(r.units_staked, r.units_won)) judged[i] = r.log_evidence;
    }
    const std::vector<bool> found = EBenjaminiHochberg(judged, m, kVerdictLevel);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].significant = found[i];
}

std::optional<SortKey> ParseSortKey(std::string_view name) {
    if (name == "evidenz") return SortKey::Evidence;
    if (name == "netto") return SortKey::Net;
    if (name == "rendite") return SortKey::Rate;
    if (name == "ki-unten") return SortKey::Low;
    if (name == "drawdown") return SortKey::Drawdown;
    if (name == "serie") return SortKey::Dry;
    if (name == "lauf") return SortKey::Run;
    return std::nullopt;
}

void Rank(std::vector<Row>& rows, SortKey key) {
    std::sort(rows.begin(), rows.end(), [key](const Row& a, const Row& b) {
        if (key == SortKey::Evidence && Tier(a) != Tier(b)) return Tier(a) < Tier(b);
        const std::optional<double> ma = Merit(a, key);
        const std::optional<double> mb = Merit(b, key);
        // Must come before the values are read: past this line both rows have one or neither does.
        if (ma.has_value() != mb.has_value()) return ma.has_value();
        if (ma && *ma != *mb) return *ma > *mb;
        if (key == SortKey::Evidence && a.z.has_value() != b.z.has_value()) return a.z.has_value();
        if (key == SortKey::Evidence && a.z && *a.z != *b.z) return *a.z > *b.z;
        // std::sort does not keep the order of equal elements, so the run number settles ties and
        // the result is the same whatever order the rows came in.
        return a.run < b.run;
    });
}

}  // namespace tovelmark::backtest
