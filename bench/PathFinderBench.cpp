// PathFinderBench.cpp - the game's path search on generated maps (25% walls, corner to
// corner, a reachable and an unreachable destination) beside Boost.Graph's A* on the same
// grid and costs in the same run, repetitions interleaved; prints each side's CPU time and
// expansions at the end, and the time ratio of each pair that does the same work. With this
// heuristic (ten times the Manhattan distance, steps of 0 to 14) Boost's search reopens
// closed tiles where the destination cannot be reached, so those rows are not ranked.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "game/Level.h"
#include "game/PathFinder.h"

using namespace Quillmoor;

namespace {

// A square map: 25% walls, ground costs 0 mostly and up to 10, both corners open. When
// `sealDestination` is set the far corner's three neighbours are walls.
std::unique_ptr<Level> MakeMap(int size, bool sealDestination, unsigned seed) {
    auto level = std::make_unique<Level>();
    level->SetWidth(size);
    level->SetHeight(size);
    level->SetTileWidth(32);
    level->SetTileHeight(32);
    level->AllocateGrid();
    std::mt19937 random(seed);
    const int costs[] = {0, 0, 0, 0, 5, 10};
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            auto tile = std::make_unique<Tile>();
            tile->SetPassable(random() % 4 != 0);
            tile->SetCost(costs[random() % 6]);
            (*level->GetTiles())[size_t(x)][size_t(y)] = std::move(tile);
        }
    }
    level->GetTile(0, 0)->SetPassable(true);
    level->GetTile(size - 1, size - 1)->SetPassable(true);
    if (sealDestination) {
        level->GetTile(size - 2, size - 1)->SetPassable(false);
        level->GetTile(size - 1, size - 2)->SetPassable(false);
        level->GetTile(size - 2, size - 2)->SetPassable(false);
    }
    return level;
}

bool Reachable(Level& level) {
    const int size = level.GetWidth();
    std::vector<char> seen(size_t(size * size), 0);
    std::queue<std::pair<int, int>> queue;
    queue.push({0, 0});
    seen[0] = 1;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop();
        if (x == size - 1 && y == size - 1) return true;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const int nx = x + dx, ny = y + dy;
                Tile* tile = level.GetTile(nx, ny);
                if (tile == nullptr || !tile->IsPassable() || seen[size_t(ny * size + nx)]) continue;
                seen[size_t(ny * size + nx)] = 1;
                queue.push({nx, ny});
            }
        }
    }
    return false;
}

// The first seed from 1 on whose map is reachable corner to corner (or, sealed, is not).
std::unique_ptr<Level> MapFor(int size, bool sealed) {
    for (unsigned seed = 1;; ++seed) {
        auto level = MakeMap(size, sealed, seed);
        if (Reachable(*level) != sealed) return level;
    }
}

// The same grid as a Boost graph: an edge into each passable neighbour weighing what the
// game's search adds for that step (4 for a diagonal, 0 straight, plus the tile's cost).
using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// Built in place: the setups keep their graphs, which are never copied.
void BuildGraph(Level& level, Graph& graph) {
    const int size = level.GetWidth();
    for (int vertex = 0; vertex < size * size; ++vertex) boost::add_vertex(graph);
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            if (!level.GetTile(x, y)->IsPassable()) continue;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    Tile* tile = level.GetTile(x + dx, y + dy);
                    if ((dx == 0 && dy == 0) || tile == nullptr || !tile->IsPassable()) continue;
                    const int step = (dx != 0 && dy != 0) ? 4 : 0;
                    boost::add_edge(Vertex(y * size + x), Vertex((y + dy) * size + x + dx), step + tile->GetCost(),
                                    graph);
                }
            }
        }
    }
}

class ManhattanHeuristic : public boost::astar_heuristic<Graph, int> {
public:
    ManhattanHeuristic(int size, Vertex goal) : mSize(size), mGoal(goal) {}
    int operator()(Vertex v) const {
        const int gx = int(mGoal) % mSize, gy = int(mGoal) / mSize;
        const int x = int(v) % mSize, y = int(v) / mSize;
        return 10 * (std::abs(gx - x) + std::abs(gy - y));
    }

private:
    int mSize;
    Vertex mGoal;
};

struct FoundGoal {};

// Counts the expansions (a vertex taken from the queue, reopened ones each time) and ends
// the search at the goal.
class GoalVisitor : public boost::default_astar_visitor {
public:
    GoalVisitor(Vertex goal, size_t* expansions) : mGoal(goal), mExpansions(expansions) {}
    void examine_vertex(Vertex v, const Graph&) {
        ++*mExpansions;
        if (v == mGoal) throw FoundGoal();
    }

private:
    Vertex mGoal;
    size_t* mExpansions;
};

// Boost's per-tile tables, kept between calls as our finder keeps its own: the search
// still sets every entry at its start, and makes its queue's position table per call
// (astar_search takes no such table from outside).
struct BoostTables {
    explicit BoostTables(size_t vertices)
        : predecessors(vertices), distances(vertices), ranks(vertices), colors(vertices) {}
    std::vector<Vertex> predecessors;
    std::vector<int> distances;
    std::vector<int> ranks;
    std::vector<boost::default_color_type> colors;
};

struct Setup {
    std::unique_ptr<Level> level;
    Graph graph;
    std::unique_ptr<BoostTables> tables;
};

Setup& SetupFor(int size, bool sealed) {
    static std::map<std::pair<int, bool>, Setup> setups;
    auto key = std::make_pair(size, sealed);
    auto found = setups.find(key);
    if (found != setups.end()) return found->second;
    Setup& setup = setups[key];
    setup.level = MapFor(size, sealed);
    BuildGraph(*setup.level, setup.graph);
    setup.tables = std::make_unique<BoostTables>(boost::num_vertices(setup.graph));
    return setup;
}

void BM_PathFinder(benchmark::State& state) {
    const int size = int(state.range(0));
    const bool sealed = state.range(1) != 0;
    Setup& setup = SetupFor(size, sealed);
    PathFinder finder;
    bool found = false;
    for (auto _ : state) {
        found = finder.FindPath(setup.level.get(), 0, 0, size - 1, size - 1);
        benchmark::DoNotOptimize(found);
    }
    if (found == sealed) state.SkipWithError("unexpected search result");
    state.counters["expansions"] = finder.GetClosedCount();
    state.counters["points"] = finder.GetPathLength();
}

// The same search without the smoothing, which Boost's search has no counterpart of: it
// stops one expansion short of the end, where the path would be built and smoothed.
void BM_PathSearch(benchmark::State& state) {
    const int size = int(state.range(0));
    const bool sealed = state.range(1) != 0;
    Setup& setup = SetupFor(size, sealed);
    PathFinder finder;
    finder.FindPath(setup.level.get(), 0, 0, size - 1, size - 1);
    const size_t expansions = size_t(finder.GetClosedCount()) - 1;
    bool finished = true;
    for (auto _ : state) {
        finder.StartSearch(setup.level.get(), 0, 0, size - 1, size - 1);
        finished = finder.ContinueSearch(expansions);
        benchmark::DoNotOptimize(finished);
    }
    if (finished) state.SkipWithError("the search ran to its end");
    state.counters["expansions"] = finder.GetClosedCount();
}

void BM_BoostAStar(benchmark::State& state) {
    const int size = int(state.range(0));
    const bool sealed = state.range(1) != 0;
    Setup& setup = SetupFor(size, sealed);
    const Vertex start = 0;
    const Vertex goal = Vertex(size * size - 1);
    BoostTables& tables = *setup.tables;
    bool found = false;
    size_t expansions = 0;
    for (auto _ : state) {
        found = false;
        expansions = 0;
        try {
            boost::astar_search(setup.graph, start, ManhattanHeuristic(size, goal),
                                boost::predecessor_map(tables.predecessors.data())
                                    .distance_map(tables.distances.data())
                                    .rank_map(tables.ranks.data())
                                    .color_map(tables.colors.data())
                                    .visitor(GoalVisitor(goal, &expansions)));
        } catch (const FoundGoal&) {
            found = true;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found == sealed) state.SkipWithError("unexpected search result");
    state.counters["expansions"] = double(expansions);
}

// Keeps each benchmark's CPU time (the median of its repetitions, or its one run) and its
// expansions, so that the pairs can be compared at the end. The other aggregates (mean,
// standard deviation, coefficient of variation) are not compared.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || (!median && !single)) continue;
            auto expansions = run.counters.find("expansions");
            mResults[run.run_name.str()] =
                Result{run.GetAdjustedCPUTime(), expansions != run.counters.end() ? expansions->second.value : 0};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nCPU time (median of the repetitions) and expansions per search; ratio: ours / Boost.Graph\n");
        std::printf("%-36s %10s %12s %12s %12s  %s\n", "ours", "ours us", "expansions", "Boost us", "expansions",
                    "ratio");
        for (const char* ours : {"BM_PathFinder", "BM_PathSearch"}) {
            const std::string prefix = ours;
            for (const auto& [name, result] : mResults) {
                if (name.rfind(prefix, 0) != 0) continue;
                auto other = mResults.find("BM_BoostAStar" + name.substr(prefix.size()));
                if (other == mResults.end()) continue;
                const Result& peer = other->second;
                std::printf("%-36s %10.1f %12.0f %12.1f %12.0f  ", name.c_str(), result.cpuTime, result.expansions,
                            peer.cpuTime, peer.expansions);
                if (SameWork(result.expansions, peer.expansions)) {
                    std::printf("%.2f\n", result.cpuTime / peer.cpuTime);
                } else {
                    std::printf("not the same work (Boost expands %.1fx as often)\n",
                                peer.expansions / std::max(result.expansions, 1.0));
                }
            }
        }
    }

private:
    struct Result {
        double cpuTime;
        double expansions;
    };
    // Within a quarter of each other: the searches differ only in how they break ties.
    static bool SameWork(double ours, double peer) {
        return ours > 0 && peer > 0 && std::max(ours, peer) <= 1.25 * std::min(ours, peer);
    }

    std::map<std::string, Result> mResults;
};

// Repetitions interleaved in a random order unless the command line says otherwise, so
// that a change in the machine's load falls on both sides alike.
std::vector<char*> WithDefaultFlags(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        return std::any_of(args.begin(), args.end(), [&](const char* arg) { return std::strstr(arg, flag) != nullptr; });
    };
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("aggregates_only")) args.push_back(aggregatesOnly);
    return args;
}

}  // namespace

BENCHMARK(BM_PathFinder)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathSearch)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoostAStar)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::vector<char*> args = WithDefaultFlags(argc, argv);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
