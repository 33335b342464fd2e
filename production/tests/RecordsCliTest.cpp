// Production records end to end: the real orvan-cli against real
// writer-sim processes, the records in a real database (a SQLite file, or
// run with --pg a PostgreSQL database of its own).
#include "device/Catalogue.h"
#include "device/Checksum.h"
#include "link/Protocol.h"
#include "production/Sha256.h"
#include "production/StoreConfig.h"
#include "sim/SimChip.h"
#include "testlib/Files.h"
#include "testlib/ProgramImage.h"
#include "testlib/SimProcess.h"
#include "testlib/StationBench.h"
#include "testlib/StoreBench.h"
#include "testlib/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvan::sim::test {
using namespace orvan::test;
namespace {

constexpr const char* Model = TStationBench::Model;

std::string ProgramBin() {
    return TStationBench::ProgramBin();
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Polls `ready` every 10 ms for up to 20 s.
template <class F> bool Eventually(F ready) {
    for (int k = 0; k < 2000; ++k) {
        if (ready()) return true;
        usleep(10 * 1000);
    }
    return ready();
}

// One station: its own folder, writer-sim and ports.map.
struct TStation : TStationBench {
    explicit TStation(std::vector<std::string> faults = {})
        : TStationBench(ORVAN_CLI, std::move(faults)) {}
};

struct Records : ::testing::Test {
    orvan::test::TStoreDatabase Db;
    void SetUp() override {
        if (!Db.Ready()) GTEST_SKIP() << Db.Why();
    }
    std::vector<TChipRecord> Chips() {
        std::string error;
        auto s = OpenProductionStore(Db.Url(), error);
        EXPECT_TRUE(s) << error;
        std::vector<TChipRecord> chips;
        if (s) {
            EXPECT_TRUE(s->Chips({}, chips, error)) << error;
        }
        return chips;
    }
    std::vector<THeldClaim> Held() {
        std::string error;
        auto s = OpenProductionStore(Db.Url(), error);
        std::vector<THeldClaim> held;
        if (s) {
            EXPECT_TRUE(s->HeldClaims(held, error)) << error;
        }
        return held;
    }
    // Numbers used up by chips are distinct, and with the numbers still
    // held they run from `first` without a gap.
    void ExpectNoNumberTwiceNoGap(int first) {
        std::set<int> all;
        for (const TChipRecord& c : Chips())
            if (c.Consumed) {
                EXPECT_TRUE(all.insert(std::stoi(c.Serial, nullptr, 16)).second)
                    << "used twice: " << c.Serial;
            }
        for (const THeldClaim& h : Held())
            EXPECT_TRUE(all.insert(std::stoi(h.Number, nullptr, 16)).second)
                << "held and used: " << h.Number;
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(*all.begin(), first);
        EXPECT_EQ(*all.rbegin(), first + int(all.size()) - 1) << "a gap in the series";
    }
};

TEST_F(Records, EveryRunRecordedAndTheSeriesContinues) {
    if (orvan::test::StoreIsPostgres()) GTEST_SKIP() << "the SQLite build covers this";
    // A reply the host does not know, in the middle of the first chip.
    TStation st({"--bad-reply", "100:42"});
    ASSERT_TRUE(st.Sim->Started());
    TRunResult r = st.Cli(st.Auto(Db.Url(), "bench1", 4, Serial0041));
    EXPECT_EQ(Lines(r.Out),
              (std::vector<std::string>{"Serial No. 0041: a new series starts",
                                        "chip 1 serial 0041 FAIL: Unknow return value!!",
                                        "chip 2 serial 0042 PASS", "chip 3 serial 0043 PASS",
                                        "chip 4 serial 0044 PASS", "Pass Count : 3",
                                        "Passes 3, fails 1, yield 75.0%"}));
    EXPECT_EQ(r.Status, 3); // the writer's fault, not the chip's
    std::vector<TChipRecord> chips = Chips();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_FALSE(chips[0].Pass);
    EXPECT_TRUE(chips[0].Consumed); // it failed with its number on
    EXPECT_EQ(chips[0].Serial, "0041");
    EXPECT_EQ(chips[0].Failure, "Unknow return value!!");
    for (size_t k = 1; k < 4; ++k) {
        EXPECT_TRUE(chips[k].Pass);
        EXPECT_TRUE(chips[k].Consumed);
        EXPECT_EQ(chips[k].Station, "bench1");
        EXPECT_EQ(chips[k].Model, Model);
        EXPECT_EQ(chips[k].DataFile, "prog.bin");
        EXPECT_EQ(chips[k].DataSha256, orvan::Sha256Hex(ProgramBin()));
        EXPECT_EQ(chips[k].Checksum.size(), 4u);
        EXPECT_TRUE(Has(chips[k].Verdicts, "Data program & verify OK!!\n"));
        EXPECT_TRUE(Has(chips[k].Verdicts, "OPTION program & verify OK!!\n"));
    }
    EXPECT_EQ(chips[1].Serial, "0042");
    EXPECT_EQ(chips[3].Serial, "0044");
    EXPECT_EQ(st.FinishedChips(), (std::vector<std::string>{"0042", "0043", "0044"}));

    // A new process with the same settings goes on after the last number.
    r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_EQ(Lines(r.Out)[0], "Serial No. 0045: continues where this series left off");
    EXPECT_EQ(Lines(r.Out)[1], "chip 1 serial 0045 PASS");

    // Starting again at a used number: asked twice, and recorded.
    std::vector<std::string> again = st.Auto(Db.Url(), "bench1", 1, Serial0041);
    again.push_back("--restart-series");
    r = st.Cli(again);
    EXPECT_EQ(r.Status, 2);
    again.push_back("--yes");
    r = st.Cli(again);
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_TRUE(Has(r.Out, "Serial No. 0041: started again at the operator's choice")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0041 PASS"));

    r = st.Cli({"--db", Db.Url(), "report"});
    EXPECT_EQ(r.Status, 0);
    const auto report = Lines(r.Out);
    ASSERT_EQ(report.size(), 3u) << r.Out;
    EXPECT_TRUE(Has(report[2], "bench1")) << report[2];
    EXPECT_TRUE(Has(report[2], "     6      5      1   83.3%  0041..0041")) << report[2];
    r = st.Cli({"--db", Db.Url(), "report", "--csv", "--station", "bench1"});
    EXPECT_EQ(Lines(r.Out).size(), 7u);
    EXPECT_TRUE(Has(Lines(r.Out)[1], ",fail,Unknow return value!!,")) << r.Out;
    r = st.Cli({"--db", Db.Url(), "report", "--station", "nobody"});
    EXPECT_TRUE(Has(r.Out, "(no chips recorded)"));
}

TEST_F(Records, AQtpFileContinuesInTheNextProcess) {
    if (orvan::test::StoreIsPostgres()) GTEST_SKIP() << "the SQLite build covers this";
    TStation st;
    ASSERT_TRUE(st.Sim->Started());
    ASSERT_EQ(st.Cli({"-d", Model, "qtp", "prog.bin", "-o", "parts.txt", "--serial-addr", "10",
                      "--serial-bytes", "2", "--serial-value", "0101", "--parts", "3"})
                  .Status,
              0);
    TRunResult r = st.Cli(st.Auto(Db.Url(), "bench1", 2, {"--qtp", "parts.txt"}));
    EXPECT_EQ(Lines(r.Out)[0], "QTP record 1: a new series starts");
    // Loading the file again does not start it again.
    r = st.Cli(st.Auto(Db.Url(), "bench1", 5, {"--qtp", "parts.txt"}));
    EXPECT_EQ(Lines(r.Out),
              (std::vector<std::string>{"QTP record 3: continues where this series left off",
                                        "chip 1 serial 0103 PASS", "QTP Program Finished!",
                                        "Pass Count : 1", "Passes 1, fails 0, yield 100.0%"}));
    r = st.Cli(st.Auto(Db.Url(), "bench2", 5, {"--qtp", "parts.txt"}));
    EXPECT_TRUE(Has(r.Out, "QTP Program Finished!")) << r.Out;
    EXPECT_FALSE(Has(r.Out, "PASS"));
    EXPECT_EQ(st.FinishedChips(), (std::vector<std::string>{"0101", "0102", "0103"}));
}

// A station killed with a claim not yet on a chip gets it back; killed
// with its claim armed, it records an unknown outcome and moves on. Another
// station never gets either number.
TEST_F(Records, AKilledStationResumesOnlyANumberNotYetOnAChip) {
    if (orvan::test::StoreIsPostgres()) GTEST_SKIP() << "the SQLite build covers this";
    TStation st, other;
    ASSERT_TRUE(st.Sim->Started() && other.Sim->Started());
    auto killWith = [&](const std::string& faults, bool armed) {
        WriteFile(st.Dir.File("faults"), faults);
        TChildProcess cli(st.Dir.Path(), ORVAN_CLI, st.Auto(Db.Url(), "bench1", 5, Serial0041));
        for (int k = 0; k < 2000; ++k) {
            const auto held = Held();
            if (!held.empty() && held[0].Armed == armed) break;
            usleep(10 * 1000);
        }
        cli.Kill();
        WriteFile(st.Dir.File("faults"), "");
        usleep((QuietLineMs + 100) * 1000); // the writer drops the killed run's block
    };
    killWith("silent\n", false); // waiting for the writer: 0041 claimed, not on a chip
    TRunResult r = other.Cli(other.Auto(Db.Url(), "bench2", 1, Serial0041));
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0042 PASS")) << r.Out;
    r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_EQ(Lines(r.Out)[0], "Serial No. 0041, held by this station, not yet on a chip") << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0041 PASS")) << r.Out;

    killWith("silent-from 100\n", true); // in the middle of 0043's data
    r = other.Cli(other.Auto(Db.Url(), "bench2", 1, Serial0041));
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0044 PASS")) << r.Out;
    r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_EQ(Lines(r.Out)[0],
              "Serial No. 0043 was on a chip when station bench1 stopped: recorded "
              "as an unknown outcome, not programmed again")
        << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0045 PASS")) << r.Out;
    ExpectNoNumberTwiceNoGap(0x41);
    EXPECT_TRUE(Held().empty());
    const std::vector<TChipRecord> chips = Chips();
    ASSERT_FALSE(chips.empty());
    const auto unknown = std::find_if(chips.begin(), chips.end(),
                                      [](const TChipRecord& c) { return c.Serial == "0043"; });
    ASSERT_NE(unknown, chips.end());
    EXPECT_EQ(unknown->Failure, UnknownOutcomeText);
    EXPECT_EQ(unknown->DataSha256, orvan::Sha256Hex(ProgramBin()));
}

// Stations programming the same product at once, each with one failure at
// a random point: every passed chip has its own number, and the series
// has no gap. Two processes on SQLite, four on PostgreSQL.
TEST_F(Records, StationsShareOneSeries) {
    const int stations = orvan::test::StoreIsPostgres() ? 4 : 2;
    constexpr int PerStation = 25;
    std::mt19937 random(std::random_device{}());
    std::vector<std::unique_ptr<TStation>> line;
    std::vector<std::unique_ptr<TChildProcess>> runs;
    for (int s = 0; s < stations; ++s) {
        // A run takes a little over 2000 bytes: somewhere in the first 20 chips.
        const long step = std::uniform_int_distribution<long>(200, 40000)(random);
        line.push_back(std::make_unique<TStation>(
            std::vector<std::string>{"--bad-reply", std::to_string(step) + ":42"}));
        ASSERT_TRUE(line.back()->Sim->Started());
        std::cout << "station " << s << ": failure at step " << step << "\n";
    }
    for (int s = 0; s < stations; ++s)
        runs.push_back(std::make_unique<TChildProcess>(
            line[size_t(s)]->Dir.Path(), ORVAN_CLI,
            line[size_t(s)]->Auto(
                Db.Url(), "line" + std::to_string(s), PerStation,
                {"--serial-addr", "0010", "--serial-bytes", "2", "--serial-value", "0100"})));
    std::set<std::string> onChips;
    size_t finished = 0;
    for (int s = 0; s < stations; ++s) {
        runs[size_t(s)]->Wait();
        EXPECT_TRUE(Has(runs[size_t(s)]->Text(), "Pass Count : ")) << runs[size_t(s)]->Text();
        for (const std::string& n : line[size_t(s)]->FinishedChips()) {
            EXPECT_TRUE(onChips.insert(n).second) << "two chips carry " << n;
            ++finished;
        }
    }
    // A chip the writer finished carries a used-up number; a chip the host
    // passed is one the writer finished. (A reply lost at the very end can
    // fail a chip the writer finished: its number is used up all the same.)
    std::set<std::string> passed, consumed;
    size_t records = 0;
    for (const TChipRecord& c : Chips()) {
        ++records;
        if (c.Pass) passed.insert(c.Serial);
        if (c.Consumed) consumed.insert(c.Serial);
    }
    EXPECT_EQ(records, size_t(stations * PerStation));
    for (const std::string& n : passed)
        EXPECT_TRUE(onChips.count(n)) << n << " passed but not finished";
    for (const std::string& n : onChips)
        EXPECT_TRUE(consumed.count(n)) << n << " finished but not used up";
    // Each station loses one chip to its bad reply, and one more to each
    // time-out: a writer kept from answering for the protocol's three
    // seconds (a loaded machine can stall writer-sim that long) fails its
    // chip like any lost reply, which the checks above already cover.
    size_t timeouts = 0;
    std::string outputs;
    for (const auto& run : runs) {
        for (const std::string& l : Lines(run->Text()))
            if (Has(l, "FAIL: Connect Timeout!!")) ++timeouts;
        outputs += run->Text() + "\n";
    }
    EXPECT_GE(finished + timeouts, size_t(stations * (PerStation - 1))) << outputs;
    ExpectNoNumberTwiceNoGap(0x100);
}

// Stations killed (SIGKILL) at random moments and right after the writer
// finished a chip, restarted at once, again and again; then the numbers on
// the chips the writer finished are compared with the records: no number
// on two chips, no finished chip without its record (an unknown outcome
// counts), no passed record without its chip. ORVAN_STORM_KILLS sets the
// number of kills (default 60; 30 on PostgreSQL, with three stations).
TEST_F(Records, KillStormNeverPutsANumberOnTwoChips) {
    const bool pg = orvan::test::StoreIsPostgres();
    const int stations = pg ? 3 : 2;
    const char* asked = std::getenv("ORVAN_STORM_KILLS");
    const int kills = asked ? std::atoi(asked) : pg ? 30 : 60;
    std::mt19937 random(std::random_device{}());
    struct TRun {
        std::unique_ptr<TStation> St;
        pid_t Pid = -1;
        std::chrono::steady_clock::time_point KillAt;
        size_t FinishedAtStart = 0;
        bool AfterChip = false; // kill as soon as a chip is finished (the first run always)
        int Starts = 0;
    };
    std::vector<TRun> line(static_cast<size_t>(stations));
    auto finished = [](const TStation& st) {
        size_t k = 0;
        while (std::filesystem::exists(st.Dir.File("chip.img." + std::to_string(k + 1))))
            ++k;
        return k;
    };
    auto start = [&](TRun& run, int s) {
        run.FinishedAtStart = finished(*run.St);
        // Each station's first run (no killed run holds its name yet) waits
        // for its chip: however slow the machine, the storm has finished
        // chips to compare.
        run.AfterChip = run.Starts++ == 0 || std::uniform_int_distribution<int>(0, 2)(random) == 0;
        run.KillAt =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(
                run.AfterChip ? 60000 : std::uniform_int_distribution<int>(30, 1500)(random));
        const std::vector<std::string> args = run.St->Auto(
            Db.Url(), "storm" + std::to_string(s), 1000000,
            {"--serial-addr", "0010", "--serial-bytes", "2", "--serial-value", "0100"});
        run.Pid = fork();
        if (run.Pid == 0) {
            const int log =
                open(run.St->Dir.File("runs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, 1);
            dup2(log, 2);
            if (chdir(run.St->Dir.Path().c_str()) != 0) _exit(127);
            std::vector<char*> argv{const_cast<char*>(ORVAN_CLI)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ORVAN_CLI, argv.data());
            _exit(127);
        }
    };
    for (int s = 0; s < stations; ++s) {
        line[size_t(s)].St = std::make_unique<TStation>();
        ASSERT_TRUE(line[size_t(s)].St->Sim->Started());
    }
    for (int s = 0; s < stations; ++s)
        start(line[size_t(s)], s);
    int done = 0, afterChip = 0;
    const auto began = std::chrono::steady_clock::now();
    while (done < kills) {
        usleep(500);
        for (int s = 0; s < stations && done < kills; ++s) {
            TRun& run = line[size_t(s)];
            // A run waiting for its chip gets it, however slow the build.
            const bool chip = run.AfterChip && finished(*run.St) > run.FinishedAtStart;
            if (!chip && std::chrono::steady_clock::now() < run.KillAt) continue;
            kill(run.Pid, SIGKILL);
            waitpid(run.Pid, nullptr, 0);
            ++done;
            afterChip += chip;
            start(run, s);
        }
    }
    for (TRun& run : line) {
        kill(run.Pid, SIGKILL);
        waitpid(run.Pid, nullptr, 0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Each station starts once more: its armed claim becomes an unknown outcome.
    for (int s = 0; s < stations; ++s) {
        std::string error;
        auto store = OpenProductionStore(Db.Url(), error);
        ASSERT_TRUE(store) << error;
        std::vector<TChipRecord> unknown;
        ASSERT_TRUE(store->HoldStation("storm" + std::to_string(s), unknown, error)) << error;
    }

    std::map<std::string, int> onChips;
    size_t chips = 0;
    for (const TRun& run : line)
        for (const std::string& n : run.St->FinishedChips()) {
            ++onChips[n];
            ++chips;
        }
    std::map<std::string, int> consumed;
    std::set<std::string> passed;
    size_t unknowns = 0;
    for (const TChipRecord& c : Chips()) {
        if (c.Consumed) ++consumed[c.Serial];
        if (c.Pass) passed.insert(c.Serial);
        unknowns += c.Failure == UnknownOutcomeText;
    }
    int twice = 0;
    for (const auto& [n, count] : onChips) {
        EXPECT_EQ(count, 1) << n << " is on " << count << " chips";
        twice += count > 1;
        EXPECT_EQ(consumed.count(n), 1u) << n << " is on a chip without its record";
    }
    for (const auto& [n, count] : consumed)
        EXPECT_EQ(count, 1) << n << " used up " << count << " times";
    for (const std::string& n : passed)
        EXPECT_EQ(onChips.count(n), 1u) << n << " passed, but no finished chip carries it";
    for (const THeldClaim& h : Held())
        EXPECT_FALSE(h.Armed) << h.Number << " still armed";
    std::cout << (pg ? "PostgreSQL" : "SQLite") << ": " << stations << " stations, " << done
              << " kills (" << afterChip << " right after a finished chip) in " << seconds << " s; "
              << chips << " finished chips, " << passed.size() << " passed, " << unknowns
              << " unknown outcomes, numbers on two chips: " << twice << "\n";
    EXPECT_GT(chips, 0u);
}

// A station's name is one live process's: a second one under it is
// refused before any chip. Two writers on one PC under the default name
// are two stations, each with its own numbers.
TEST_F(Records, OneLiveProcessPerStationAndTwoPortsAreTwoStations) {
    TStation st, other; // two writers, so the port does not refuse it first
    ASSERT_TRUE(st.Sim->Started() && other.Sim->Started());
    WriteFile(st.Dir.File("faults"), "silent\n");
    TChildProcess first(st.Dir.Path(), ORVAN_CLI, st.Auto(Db.Url(), "bench3", 3, Serial0041));
    ASSERT_TRUE(Eventually([&] { return !Held().empty(); }));
    TRunResult r = other.Cli(other.Auto(Db.Url(), "bench3", 1, Serial0041));
    EXPECT_EQ(r.Status, 5) << r.Out;
    EXPECT_TRUE(Has(r.Out, "station \"bench3\" is in use by another process (pid " +
                               std::to_string(first.Pid()) + " on "))
        << r.Out;
    EXPECT_FALSE(Has(r.Out, "chip 1"));
    first.Kill();

    TTempDir dir;
    WriteFile(dir.File("prog.bin"), ProgramBin());
    TSimProcess com1(dir.Path(), {"--model", Model, "--fresh-chip", "--image", "com1.img"});
    TSimProcess com2(dir.Path(), {"--model", Model, "--fresh-chip", "--image", "com2.img"});
    ASSERT_TRUE(com1.Started() && com2.Started());
    WriteFile(dir.File("ports.map"),
              "Com1 " + com1.Slave() + " nocts\nCom2 " + com2.Slave() + " nocts\n");
    std::vector<std::unique_ptr<TChildProcess>> runs;
    for (const char* port : {"Com1", "Com2"}) {
        std::vector<std::string> a{"-P",   port,     "-d",   Model,      "--option", "3AAA",
                                   "--db", Db.Url(), "auto", "prog.bin", "--count",  "4"};
        a.insert(a.end(), Serial0041.begin(), Serial0041.end());
        runs.push_back(std::make_unique<TChildProcess>(dir.Path(), ORVAN_CLI, a));
    }
    for (auto& run : runs)
        EXPECT_EQ(run->Wait(), 0) << run->Text();
    std::set<std::string> numbers, stations;
    for (const TChipRecord& c : Chips())
        if (c.Station.find(':') != std::string::npos) {
            EXPECT_TRUE(numbers.insert(c.Serial).second) << c.Serial << " twice";
            stations.insert(c.Station.substr(c.Station.find(':')));
        }
    EXPECT_EQ(numbers.size(), 8u);
    EXPECT_EQ(stations, (std::set<std::string>{":Com1", ":Com2"}));
}

// The records' write lock held elsewhere while a chip is on: the station
// gives up within the bound, says the chip passed but its record was not
// saved, exits 5, and its restart does not hand the number out again. A
// SIGTERM during such a wait lets the write end first: released, the
// record is committed, then the process exits 143.
TEST_F(Records, AHeldWriteLockEndsProductionInBoundedTime) {
    TStation st;
    ASSERT_TRUE(st.Sim->Started());
    auto chipOnWithLockHeld = [&] {
        WriteFile(st.Dir.File("faults"), "delay 5\n");
        EXPECT_TRUE(Eventually([&] {
            const auto held = Held();
            return !held.empty() && held[0].Armed;
        }));
        Db.HoldWriteLock();
        WriteFile(st.Dir.File("faults"), "");
    };
    {
        TChildProcess cli(st.Dir.Path(), ORVAN_CLI, st.Auto(Db.Url(), "bench1", 3, Serial0041));
        chipOnWithLockHeld();
        EXPECT_EQ(cli.Wait(), 5) << cli.Text();
        EXPECT_TRUE(Has(cli.Text(), "ERROR: chip 1 serial 0041 passed, record not saved: "))
            << cli.Text();
        EXPECT_TRUE(Has(cli.Text(), " s waiting for the records' write lock")) << cli.Text();
        EXPECT_FALSE(Has(cli.Text(), "chip 2"));
        Db.ReleaseWriteLock();
    }
    TRunResult r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_TRUE(Has(r.Out, "0041 was on a chip when station bench1 stopped")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0042 PASS")) << r.Out;
    {
        TChildProcess cli(st.Dir.Path(), ORVAN_CLI, st.Auto(Db.Url(), "bench1", 3, Serial0041));
        chipOnWithLockHeld();
        ASSERT_TRUE(Eventually([&] { return st.FinishedChips().size() == 3; }));
        cli.Signal(SIGTERM);
        usleep(500 * 1000); // any moment within the wait will do
        Db.ReleaseWriteLock();
        EXPECT_EQ(cli.Wait(), 143) << cli.Text();
    }
    r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_FALSE(Has(r.Out, "was on a chip")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0044 PASS")) << r.Out;
    const std::vector<TChipRecord> chips = Chips();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[2].Serial, "0043");
    EXPECT_TRUE(chips[2].Pass);
    EXPECT_EQ(st.FinishedChips(), (std::vector<std::string>{"0041", "0042", "0043", "0044"}));
    ExpectNoNumberTwiceNoGap(0x41);
}

// A disk that fills while a chip is on (injected: the store's inserts
// fail as SQLite fails on a full disk): exit 5 at once, and the restart on
// a disk with room again does not give the chip's number to another.
TEST_F(Records, AFullDiskStopsProductionWithoutANumberTwice) {
    if (orvan::test::StoreIsPostgres()) GTEST_SKIP() << "the SQLite build covers this";
    TStation st;
    ASSERT_TRUE(st.Sim->Started());
    ASSERT_EQ(st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041)).Status, 0);
    Db.Execute("CREATE TRIGGER disk_full BEFORE INSERT ON chips"
               " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    TRunResult r = st.Cli(st.Auto(Db.Url(), "bench1", 3, Serial0041));
    EXPECT_EQ(r.Status, 5) << r.Out;
    EXPECT_TRUE(Has(r.Out, "ERROR: chip 1 serial 0042 passed, record not saved: ")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "database or disk is full")) << r.Out;
    EXPECT_FALSE(Has(r.Out, "chip 2")) << r.Out;
    Db.Execute("DROP TRIGGER disk_full");
    r = st.Cli(st.Auto(Db.Url(), "bench1", 1, Serial0041));
    EXPECT_TRUE(Has(r.Out, "0042 was on a chip when station bench1 stopped")) << r.Out;
    EXPECT_TRUE(Has(r.Out, "chip 1 serial 0043 PASS")) << r.Out;
    EXPECT_EQ(st.FinishedChips(), (std::vector<std::string>{"0041", "0042", "0043"}));
}

TEST_F(Records, NoRecordsNoChip) {
    if (orvan::test::StoreIsPostgres()) GTEST_SKIP() << "the SQLite build covers this";
    TStation st;
    ASSERT_TRUE(st.Sim->Started());
    // Nothing listens on port 1.
    TRunResult r = st.Cli(st.Auto("postgresql://line:s3cret@127.0.0.1:1/prod", "b", 1, Serial0041));
    EXPECT_EQ(r.Status, 5);
    EXPECT_TRUE(Has(r.Out, "Production records cannot be opened: PostgreSQL")) << r.Out;
    EXPECT_FALSE(Has(r.Out, "s3cret"));
    EXPECT_FALSE(Has(r.Out, "chip 1"));
    // production.conf names the database when --db does not.
    WriteFile(st.Dir.File("production.conf"), "database postgresql://127.0.0.1:1/prod\n");
    std::vector<std::string> a = st.Auto("", "b", 1, Serial0041);
    a.erase(a.begin() + 6, a.begin() + 8);
    r = st.Cli(a);
    EXPECT_EQ(r.Status, 5) << r.Out;
    std::filesystem::remove(st.Dir.File("production.conf"));
    // A production.db that cannot be written (a folder is in its place).
    std::filesystem::create_directory(st.Dir.File("production.db"));
    r = st.Cli(a);
    EXPECT_EQ(r.Status, 5) << r.Out;
    EXPECT_TRUE(Has(r.Out, "Production records cannot be opened: production.db")) << r.Out;
    r = st.Cli({"-P", "Com1", "-d", Model, "force-write", "prog.bin"});
    EXPECT_EQ(r.Status, 5) << r.Out;
    EXPECT_FALSE(std::filesystem::exists(st.Dir.File("chip.img.1")));
    TSimChip chip;
    std::string error;
    ASSERT_TRUE(chip.Load(st.Dir.File("chip.img"), error)) << error;
    EXPECT_EQ(chip.Program[0], 0x3FFF); // never touched
}

// Every form --db takes, each carrying the password p/a@ss: a form refused
// stops auto, force-write and report before the port or the data file
// (exit 2), report makes no store that is not there (exit 5), and the
// password shows in no output and no file name.
TEST_F(Records, DatabaseNamesNeverShowThePassword) {
    TTempDir dir;
    const auto cli = [&](const std::vector<std::string>& args) {
        const TRunResult r = test::Run(dir.Path(), ORVAN_CLI, args);
        for (const char* part : {"a@ss", "a%40ss"})
            EXPECT_FALSE(Has(r.Out, part)) << args[1] << "\n" << r.Out;
        return r;
    };
    const std::string pw = "p/a@ss";
    const std::vector<std::string> chip{"-P", "Com1", "-d", Model};
    struct TCase {
        std::vector<std::string> Args;
        int Status;
    };
    const TCase cases[] = {
        // Taken as PostgreSQL; nothing listens on port 1.
        {{"--db", "postgresql://line:" + pw + "@127.0.0.1:1/prod", "report"}, 5},
        {{"--db", "POSTGRES://line:p%2Fa%40ss@127.0.0.1:1/prod", "report", "--json"}, 5},
        {{"--db", "postgresql://127.0.0.1:1/prod?user=line&password=" + pw, "report"}, 5},
        {{"--db", "host=127.0.0.1 port=1 dbname=prod password='" + pw + "'", "report"}, 5},
        // Refused.
        {{"--db", "mysql://line:" + pw + "@db1/prod", "report", "--json"}, 2},
        {{"--db", "host=db1 passwd=" + pw, "report"}, 2},
        {{"--db", "sqlite:line2 password=" + pw + ".db", "report"}, 2},
        {{"--db", "line2 password=" + pw + ".db", "report"}, 2},
        {{"--db", "production.sqlite", "report"}, 2},
        {{"--db", "host=127.0.0.1", "password=" + pw, "report"}, 2},
        {{"--db", "x.db", "report", "--since", "2025-02-29"}, 2},
        {{"--db", "x.db", "report", "--station", "bench\n1"}, 2},
        // Before the port and the data file, neither of which is there.
        {{"--db", "mysql://line:" + pw + "@db1/prod", chip[0], chip[1], chip[2], chip[3], "auto",
          "prog.bin"},
         2},
        {{"--db", "x.db", "--station", std::string(65, 's'), chip[0], chip[1], chip[2], chip[3],
          "force-write", "prog.bin"},
         2},
        // A report reads: a typo makes no store.
        {{"--db", "typo.db", "report"}, 5},
        {{"--db", "sqlite:typo", "report", "--csv"}, 5},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(cli(c.Args).Status, c.Status) << c.Args[1];
    EXPECT_TRUE(Has(cli({"--db", "typo.db", "report"}).Out, "no such database: typo.db"));

    // production.conf: a bad line is a usage error at its place, and a
    // password that others may read is warned of.
    WriteFile(dir.File("production.conf"), "station b1\ndatabase mysql://l:" + pw + "@db1/p\n");
    TRunResult r = cli({"report"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(Has(r.Out, "production.conf:2: ")) << r.Out;
    WriteFile(dir.File("production.conf"), "database host=127.0.0.1 port=1 password=" + pw + "\n");
    chmod(dir.File("production.conf").c_str(), 0644);
    r = cli({"report"});
    EXPECT_EQ(r.Status, 5);
    EXPECT_TRUE(Has(r.Out, "warning: production.conf holds a database password")) << r.Out;
    std::filesystem::remove(dir.File("production.conf"));

    if (orvan::test::StoreIsPostgres()) {
        // The real server, through TCP and a role whose password holds '/'
        // and '@' (not PGPASSWORD's): every form connects and no report
        // shows it.
        const std::string role = "orvan_pw_" + std::to_string(getpid());
        const std::string db = Db.Url().substr(Db.Url().rfind('/') + 1);
        Db.Execute("CREATE ROLE " + role + " LOGIN PASSWORD '" + pw + "'");
        Db.Execute("ALTER DATABASE " + db + " OWNER TO " + role);
        for (const std::string& name :
             {"postgresql://" + role + ":" + pw + "@localhost/" + db,
              "postgres://" + role + ":p%2Fa%40ss@localhost/" + db + "?sslmode=disable",
              "postgresql://localhost/" + db + "?user=" + role + "&password=p%2Fa%40ss",
              "host=localhost dbname=" + db + " user=" + role + " password='" + pw + "'"}) {
            for (const char* form : {"", "--json", "--csv"}) {
                std::vector<std::string> args{"--db", name, "report"};
                if (*form) args.push_back(form);
                r = cli(args);
                EXPECT_EQ(r.Status, 0) << name << " " << form << "\n" << r.Out;
                if (!*form) {
                    EXPECT_TRUE(Has(r.Out, "Records: PostgreSQL " + db)) << r.Out;
                }
            }
        }
        r = cli(
            {"--db", "postgresql://" + role + ":" + pw + "@localhost/" + db + "_typo", "report"});
        EXPECT_EQ(r.Status, 5);
        EXPECT_TRUE(Has(r.Out, "no such database")) << r.Out;
        Db.Execute("REASSIGN OWNED BY " + role + " TO CURRENT_USER");
        Db.Execute("DROP OWNED BY " + role);
        Db.Execute("DROP ROLE " + role);
    }
    // A name recorded before names were checked adds no row of its own.
    {
        std::string error;
        auto store = OpenProductionStore(Db.Url(), error);
        ASSERT_TRUE(store) << error;
        TChipRecord forged;
        forged.Station = "b1\n2099-01-01  b2\x1b[2K";
        forged.Operation = "auto";
        forged.Model = Model;
        ASSERT_TRUE(store->Record(forged, false, error)) << error;
    }
    r = cli({"--db", Db.Url(), "report"});
    ASSERT_EQ(Lines(r.Out).size(), 3u) << r.Out;
    EXPECT_TRUE(Has(Lines(r.Out)[2], "b1?2099-01-01  b2?[2K")) << r.Out;

    // No store was made, and no file carries the password in its name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

} // namespace
} // namespace orvan::sim::test
