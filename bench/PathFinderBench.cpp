// PathFinderBench.cpp - the game's path search on generated maps (25% walls, corner to
// corner, a reachable and an unreachable destination) beside Boost.Graph's A* on the same
// grid and costs in the same run; prints the time ratio of each pair at the end.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cstdio>
#include <cstdlib>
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

class GoalVisitor : public boost::default_astar_visitor {
public:
    explicit GoalVisitor(Vertex goal) : mGoal(goal) {}
    void examine_vertex(Vertex v, const Graph&) {
        if (v == mGoal) throw FoundGoal();
    }

private:
    Vertex mGoal;
};

struct Setup {
    std::unique_ptr<Level> level;
    Graph graph;
};

Setup& SetupFor(int size, bool sealed) {
    static std::map<std::pair<int, bool>, Setup> setups;
    auto key = std::make_pair(size, sealed);
    auto found = setups.find(key);
    if (found != setups.end()) return found->second;
    Setup& setup = setups[key];
    setup.level = MapFor(size, sealed);
    BuildGraph(*setup.level, setup.graph);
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
    state.counters["closed"] = finder.GetClosedCount();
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
    state.counters["closed"] = finder.GetClosedCount();
}

void BM_BoostAStar(benchmark::State& state) {
    const int size = int(state.range(0));
    const bool sealed = state.range(1) != 0;
    Setup& setup = SetupFor(size, sealed);
    const Vertex start = 0;
    const Vertex goal = Vertex(size * size - 1);
    std::vector<Vertex> predecessors(boost::num_vertices(setup.graph));
    std::vector<int> distances(boost::num_vertices(setup.graph));
    bool found = false;
    for (auto _ : state) {
        found = false;
        try {
            boost::astar_search(setup.graph, start, ManhattanHeuristic(size, goal),
                                boost::predecessor_map(predecessors.data())
                                    .distance_map(distances.data())
                                    .visitor(GoalVisitor(goal)));
        } catch (const FoundGoal&) {
            found = true;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found == sealed) state.SkipWithError("unexpected search result");
}

// Keeps each run's time so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        for (const char* ours : {"BM_PathFinder", "BM_PathSearch"}) {
            const std::string prefix = ours;
            for (const auto& [name, time] : mTimes) {
                if (name.rfind(prefix, 0) != 0) continue;
                auto other = mTimes.find("BM_BoostAStar" + name.substr(prefix.size()));
                if (other == mTimes.end()) continue;
                std::printf("%-40s ours / Boost.Graph = %.2f\n", name.c_str(), time / other->second);
            }
        }
    }

private:
    std::map<std::string, double> mTimes;
};

}  // namespace

BENCHMARK(BM_PathFinder)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathSearch)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoostAStar)->ArgsProduct({{64, 256}, {0, 1}})->ArgNames({"size", "sealed"})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
