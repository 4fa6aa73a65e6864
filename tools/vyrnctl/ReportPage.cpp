// SPDX-License-Identifier: Apache-2.0
#include "tools/vyrnctl/ReportPage.h"

#include <cstddef>
#include <cstdio>
#include <map>

// Turns grouped station records into one JSON report, then renders that report as plain text or as
// a self-contained HTML page with charts. reportJson does the summing and ordering; reportText and
// reportPage only read its result, so both show the same figures and depend on its key names.
// Absent names and undefined yields are null in the JSON and become a dash in the text and the
// table. The page embeds the report beside the charting script and builds its charts from that
// copy.
extern const char kChartJs[];
extern const std::size_t kChartJs_size;

namespace vyrn::ctl {

using json = nlohmann::ordered_json;

namespace {

// Null, not 0, when nothing was tried, which keeps an unknown yield apart from a total failure. 9
// passed of 12 tried gives 0.75.
json yieldOf(std::int64_t passed, std::int64_t tried)
{
    return tried == 0 ? json(nullptr) : json(static_cast<double>(passed) / static_cast<double>(tried));
}

json nameOrNull(const std::string& name)
{
    return name.empty() ? json(nullptr) : json(name);
}

// Builds a new string in one pass, so the ampersand of an entity just written is not escaped
// again.
std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes a fraction: 0.75 gives 75.0 %. For yields from 0 to 1 the longest text, 100.0 %, needs 8
// bytes with its terminator.
std::string percent(const json& yield)
{
    if (yield.is_null())
        return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", yield.get<double>() * 100);
    return text;
}

// Strings are taken out with get because dump would wrap them in quotes. The result is not escaped
// for HTML.
std::string cell(const json& value)
{
    return value.is_null() ? std::string("-") : value.is_string() ? value.get<std::string>()
                                                                  : value.dump();
}

} // namespace

json reportJson(const std::vector<ops::ReportGroup>& groups, std::int64_t modules, const ops::ReportFilter& filter)
{
    json report;
    report["batch"] = nameOrNull(filter.batch);
    report["since"] = nameOrNull(filter.since);
    json list = json::array();
    std::map<std::string, std::int64_t> all;
    // Starting at 0 lets the loop add to each key at once and leaves usable totals when there are
    // no groups.
    json totals = {{"modules", 0}, {"records", 0}, {"passed", 0}, {"failed", 0}, {"no_answer", 0}};
    std::int64_t tried = 0, firstPassed = 0;
    for (const ops::ReportGroup& g : groups) {
        json failures = json::array();
        for (const ops::FailureCount& f : g.failures) {
            failures.push_back({{"code", f.code}, {"count", f.count}});
            all[f.code] += f.count;
        }
        list.push_back({{"line_id", nameOrNull(g.lineId)},
                        {"station_id", nameOrNull(g.stationId)},
                        {"batch", nameOrNull(g.batch)},
                        {"modules", g.modules},
                        {"records", g.records},
                        {"passed", g.passed},
                        {"failed", g.failed},
                        {"no_answer", g.noAnswer},
                        {"first_tried", g.firstTried},
                        {"first_passed", g.firstPassed},
                        {"first_pass_yield", yieldOf(g.firstPassed, g.firstTried)},
                        {"failures", failures}});
        for (const char* key : {"records", "passed", "failed", "no_answer"})
            totals[key] = totals[key].get<std::int64_t>() + list.back()[key].get<std::int64_t>();
        tried += g.firstTried;
        firstPassed += g.firstPassed;
    }
    totals["modules"] = modules; // a module tried on two stations counts once
    // Divides the summed counts instead of averaging the group yields, so larger groups weigh
    // more: 9 of 10 and 1 of 2 give 10 / 12, about 83.3 %, not 70 %.
    totals["first_pass_yield"] = yieldOf(firstPassed, tried);
    std::vector<std::pair<std::string, std::int64_t>> pareto(all.begin(), all.end());
    // Most frequent first; the map supplied the codes in order and the stable sort keeps it for
    // equal counts: A 5, B 5, C 9 becomes C, A, B.
    std::stable_sort(pareto.begin(), pareto.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    json paretoJson = json::array();
    for (const auto& [code, count] : pareto)
        paretoJson.push_back({{"code", code}, {"count", count}});
    report["groups"] = list;
    report["totals"] = totals;
    report["pareto"] = paretoJson;
    return report;
}

// Expects a report from reportJson: indexing a const json with an absent key is undefined
// behaviour, so a key must be renamed in both places together.
std::string reportText(const json& report)
{
    std::string text;
    for (const json& g : report["groups"]) {
        text += "line " + cell(g["line_id"]) + ", station " + cell(g["station_id"]) + ", batch " + cell(g["batch"])
                + ": modules " + cell(g["modules"]) + ", records " + cell(g["records"]) + ", passed "
                + cell(g["passed"]) + ", failed " + cell(g["failed"]) + ", no answer " + cell(g["no_answer"])
                + ", first-pass yield " + percent(g["first_pass_yield"]);
        // The first failure brings the heading and later ones a comma; a group without failures
        // adds nothing.
        const char* separator = "; failures: ";
        for (const json& f : g["failures"]) {
            text += separator + f["code"].get<std::string>() + " " + cell(f["count"]);
            separator = ", ";
        }
        text += "\n";
    }
    const json& t = report["totals"];
    text += "all: modules " + cell(t["modules"]) + ", records " + cell(t["records"]) + ", passed " + cell(t["passed"])
            + ", failed " + cell(t["failed"]) + ", first-pass yield " + percent(t["first_pass_yield"]) + "\n";
    return text;
}

std::string reportPage(const json& report)
{
    // Inside a script element nothing may close it.
    std::string figures = report.dump();
    // JSON allows an escaped slash, so JSON.parse gives back the original text. Stepping 3 moves
    // past the three characters just written.
    for (std::size_t at = 0; (at = figures.find("</", at)) != std::string::npos; at += 3)
        figures.replace(at, 2, "<\\/");
    std::string rows;
    for (const json& g : report["groups"]) {
        // The three names can hold arbitrary text and are escaped; the other cells are numbers or
        // a dash.
        rows += "<tr><td>" + escapeHtml(cell(g["line_id"])) + "</td><td>" + escapeHtml(cell(g["station_id"]))
                + "</td><td>" + escapeHtml(cell(g["batch"])) + "</td><td>" + cell(g["modules"]) + "</td><td>"
                + cell(g["records"]) + "</td><td>" + cell(g["passed"]) + "</td><td>" + cell(g["failed"])
                + "</td><td>" + cell(g["no_answer"]) + "</td><td>" + percent(g["first_pass_yield"]) + "</td></tr>\n";
    }
    const json& t = report["totals"];
    std::string filter = "every batch";
    if (!report["batch"].is_null())
        filter = "batch " + report["batch"].get<std::string>();
    if (!report["since"].is_null())
        filter += ", from " + report["since"].get<std::string>();
    // The policy blocks outside loads but permits inline scripts and styles, so anything added to
    // the page must be embedded too. The last script looks up the canvas and figures ids, and the
    // figures block has a data type so that the browser does not run it.
    std::string page = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:">
<title>Station records</title>
<style>
body { font-family: sans-serif; margin: 24px; color: #222; }
table { border-collapse: collapse; margin: 12px 0 24px; }
th, td { border: 1px solid #bbb; padding: 4px 10px; text-align: right; }
th:nth-child(-n+3), td:nth-child(-n+3) { text-align: left; }
.charts { display: flex; flex-wrap: wrap; gap: 24px; }
.chart { width: 560px; height: 320px; }
</style>
</head>
<body>
<h1>Station records</h1>
<p>)" + escapeHtml(filter)
                       + R"(: )" + cell(t["modules"]) + " modules, " + cell(t["records"]) + " records, "
                       + cell(t["passed"]) + " passed, " + cell(t["failed"]) + " failed, first-pass yield "
                       + percent(t["first_pass_yield"]) + R"(</p>
<table>
<tr><th>line</th><th>station</th><th>batch</th><th>modules</th><th>records</th><th>passed</th><th>failed</th><th>no answer</th><th>first-pass yield</th></tr>
)" + rows + R"(</table>
<div class="charts">
<div class="chart"><canvas id="yield"></canvas></div>
<div class="chart"><canvas id="results"></canvas></div>
<div class="chart"><canvas id="pareto"></canvas></div>
</div>
<script id="figures" type="application/json">)"
                       + figures + R"(</script>
<script>)";
    // Appended by length, so no terminator is needed. It must precede the next script, which uses
    // Chart as soon as it runs.
    page.append(kChartJs, kChartJs_size);
    // An unknown yield is drawn as 0, though the table shows a dash. The cumulative line adds
    // counts in pareto order, so 6, 3 and 1 give 60, 90 and 100 %. Animation is off so that the
    // charts are drawn at once: the check at the end reads their pixels straight after building
    // them, looking at the alpha byte, each fourth one from index 3.
    page += R"(</script>
<script>
(function () {
  const report = JSON.parse(document.getElementById('figures').textContent);
  const name = g => [g.line_id || '-', g.station_id || '-', g.batch || '-'].join(' / ');
  const labels = report.groups.map(name);
  const common = { animation: false, responsive: true, maintainAspectRatio: false };
  const charts = [
    new Chart(document.getElementById('yield'), { type: 'bar', data: { labels,
      datasets: [{ label: 'first-pass yield (%)', backgroundColor: '#2e7d32',
                   data: report.groups.map(g => g.first_pass_yield === null ? 0 : 100 * g.first_pass_yield) }] },
      options: { ...common, scales: { y: { min: 0, max: 100 } } } }),
    new Chart(document.getElementById('results'), { type: 'bar', data: { labels, datasets: [
      { label: 'passed', backgroundColor: '#43a047', data: report.groups.map(g => g.passed) },
      { label: 'failed', backgroundColor: '#e53935', data: report.groups.map(g => g.failed) },
      { label: 'no answer', backgroundColor: '#9e9e9e', data: report.groups.map(g => g.no_answer) }] },
      options: { ...common, scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } } }),
  ];
  const total = report.pareto.reduce((sum, f) => sum + f.count, 0);
  let running = 0;
  charts.push(new Chart(document.getElementById('pareto'), { data: {
    labels: report.pareto.map(f => f.code), datasets: [
      { type: 'bar', label: 'failures', backgroundColor: '#fb8c00', data: report.pareto.map(f => f.count), yAxisID: 'y' },
      { type: 'line', label: 'cumulative (%)', borderColor: '#3949ab',
        data: report.pareto.map(f => (running += f.count, total ? 100 * running / total : 0)), yAxisID: 'share' }] },
    options: { ...common, scales: { y: { beginAtZero: true }, share: { position: 'right', min: 0, max: 100 } } } }));
  // Which charts drew something: the page's own check, read by its test.
  const drawn = charts.filter(c => {
    const pixels = c.ctx.getImageData(0, 0, c.canvas.width, c.canvas.height).data;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) return true;
    return false;
  }).length;
  document.body.dataset.chartsDrawn = String(drawn);
})();
</script>
</body>
</html>
)";
    return page;
}

} // namespace vyrn::ctl
