// The production store on a real database: SQLite in a temporary folder,
// or (run with --pg) a throwaway PostgreSQL database on the
// server that PGHOST/PGPORT name (./test runs these under pg_virtualenv).
#include "production/Records.h"
#include "production/Sha256.h"
#include "production/SqlStore.h"
#include "production/StoreConfig.h"
#include "testlib/Files.h"
#include "testlib/StoreBench.h"
#include "testlib/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvan::test {
namespace {

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million "a", fed in uneven pieces across block boundaries.
    TSha256 h;
    const std::string a(1000, 'a');
    for (size_t done = 0, piece = 1; done < 1000000; piece = piece % 997 + 1) {
        const size_t take = std::min(piece, 1000000 - done);
        h.Add(a.data(), take);
        done += take;
    }
    EXPECT_EQ(h.HexDigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 55, 56 and 64 bytes: the padding's edge cases.
    EXPECT_EQ(Sha256Hex(std::string(55, 'x')).size(), 64u);
    EXPECT_NE(Sha256Hex(std::string(55, 'x')), Sha256Hex(std::string(56, 'x')));
}

TEST(StoreConfig, FileCommandLineAndRedaction) {
    TTempDir dir;
    WriteFile(dir.File("production.conf"), "# line 3\ndatabase postgresql://line3@db.example/prod\n"
                                           "station   bench-7  # the left one\n\n");
    TStoreConfig c;
    std::string error;
    ASSERT_TRUE(ReadStoreConfig(dir.File("production.conf"), c, error)) << error;
    EXPECT_EQ(c.Database, "postgresql://line3@db.example/prod");
    EXPECT_EQ(c.Station, "bench-7");
    TStoreConfig given{"other.db", ""};
    ASSERT_TRUE(ReadStoreConfig(dir.File("production.conf"), given, error));
    EXPECT_EQ(given.Database, "other.db"); // the command line wins
    EXPECT_EQ(given.Station, "bench-7");
    TStoreConfig none;
    ASSERT_TRUE(ReadStoreConfig(dir.File("missing.conf"), none, error));
    CompleteStoreConfig(none);
    EXPECT_EQ(none.Database, "production.db");
    EXPECT_FALSE(none.Station.empty());
    WriteFile(dir.File("bad.conf"), "database\n");
    EXPECT_FALSE(ReadStoreConfig(dir.File("bad.conf"), none, error));
    EXPECT_NE(error.find("bad.conf:1"), std::string::npos);

    EXPECT_EQ(RedactedUrl("postgresql://line:s3cret@db:5433/prod"),
              "postgresql://line@db:5433/prod");
    EXPECT_EQ(RedactedUrl("postgresql://db/prod?password=s3cret&sslmode=require"),
              "postgresql://db/prod?sslmode=require");
    EXPECT_EQ(RedactedUrl("postgresql://db/prod"), "postgresql://db/prod");
    std::string why;
    EXPECT_FALSE(OpenProductionStore("postgresql://line:s3cret@127.0.0.1:1/prod", why));
    EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
    EXPECT_NE(why.find("127.0.0.1"), std::string::npos) << why;

    // Values run to the end of the line; '#' after a space begins a comment.
    WriteFile(dir.File("line2.conf"), "database host=db1 dbname=production user=writer\r\n"
                                      "station Line 2#3  # the right one\n");
    TStoreConfig line2;
    std::string warning;
    ASSERT_TRUE(ReadStoreConfig(dir.File("line2.conf"), line2, error, &warning)) << error;
    EXPECT_EQ(line2.Database, "host=db1 dbname=production user=writer");
    EXPECT_EQ(line2.Station, "Line 2#3");
    EXPECT_EQ(warning, "");
    // A bad value names its line and never its password; a password that
    // others may read is warned of.
    for (const auto& [text, at] : std::vector<std::pair<std::string, std::string>>{
             {"station ok\n\ndatabase mysql://w:p/a@ss@db1/p\n", "bad.conf:3: "},
             {"database host=db1 password=p/a@ss\nstation a\tb\n", "bad.conf:2: "},
             {"database sqlite:x password=p/a@ss.db\n", "bad.conf:1: "}}) {
        WriteFile(dir.File("bad.conf"), text);
        TStoreConfig bad;
        EXPECT_FALSE(ReadStoreConfig(dir.File("bad.conf"), bad, error));
        EXPECT_NE(error.find(at), std::string::npos) << error;
        EXPECT_EQ(error.find("a@ss"), std::string::npos) << error;
    }
    WriteFile(dir.File("pw.conf"), "database host=db1 password=p/a@ss\n");
    for (const auto& [mode, warned] : {std::pair{0644, true}, std::pair{0600, false}}) {
        chmod(dir.File("pw.conf").c_str(), mode_t(mode));
        warning.clear();
        TStoreConfig pw;
        EXPECT_TRUE(ReadStoreConfig(dir.File("pw.conf"), pw, error, &warning)) << error;
        EXPECT_EQ(!warning.empty(), warned) << mode;
        EXPECT_EQ(warning.find("a@ss"), std::string::npos) << warning;
    }
}

// Every form a database is named in, each carrying the password p/a@ss:
// what the store takes, what may be shown, and that the password shows in
// no error, no redaction and no scrubbed message.
TEST(StoreConfig, DatabaseNames) {
    constexpr auto Pg = TStoreKind::Postgres, File = TStoreKind::Sqlite;
    struct TForm {
        std::string Text;
        bool Ok;
        TStoreKind Kind;
        std::string Target, Shown;
    };
    const TForm forms[] = {
        {"postgresql://line:p/a@ss@db:5433/prod", true, Pg,
         "postgresql://line:p%2Fa%40ss@db:5433/prod", "postgresql://line@db:5433/prod"},
        {"POSTGRES://line:p%2Fa%40ss@db/prod?sslmode=require", true, Pg,
         "postgres://line:p%2Fa%40ss@db/prod?sslmode=require",
         "POSTGRES://line@db/prod?sslmode=require"},
        {"postgresql://db/prod?user=a@b", true, Pg, "postgresql://db/prod?user=a@b",
         "postgresql://db/prod?user=a@b"},
        {"postgresql://db/prod?sslmode=require&password=p/a@ss", true, Pg,
         "postgresql://db/prod?sslmode=require&password=p/a@ss",
         "postgresql://db/prod?sslmode=require"},
        {"postgresql://db/prod?password=p/a@ss", true, Pg, "postgresql://db/prod?password=p/a@ss",
         "postgresql://db/prod"},
        {"host=db1 dbname=production password='p/a@ss' user=writer", true, Pg,
         "host=db1 dbname=production password='p/a@ss' user=writer",
         "host=db1 dbname=production user=writer"},
        {"host=db1 password = p/a\\@ss", true, Pg, "host=db1 password = p/a\\@ss", "host=db1"},
        {"service=line2", true, Pg, "service=line2", "service=line2"},
        {"sqlite:/srv/line2", true, File, "/srv/line2", "sqlite:/srv/line2"},
        {"line 2.db", true, File, "line 2.db", "line 2.db"},
        {"a=b.db", true, File, "a=b.db", "a=b.db"},
        // Refused.
        {"host=db1 dbname=production user=writer password='p/a@ss", false, Pg, "",
         "host=db1 dbname=production user=writer"},
        {"host=db1 passwd=p/a@ss", false, Pg, "", "host=db1"},
        {"postgresql://db/prod?bogus=p/a@ss", false, Pg, "", "postgresql://db/prod?bogus=p/a@ss"},
        {"mysql://line:p/a@ss@db/prod", false, Pg, "", "mysql://line@db/prod"},
        {"sqlite:line2 password=p/a@ss.db", false, Pg, "", "sqlite:line2"},
        {"line2 pwd=p/a@ss.db", false, Pg, "", "line2"},
        {"production.sqlite", false, Pg, "", "production.sqlite"},
        {"line\n2.db", false, Pg, "", "line\n2.db"},
        {"sqlite:", false, Pg, "", "sqlite:"},
    };
    for (const TForm& f : forms) {
        TDatabaseName name;
        std::string error;
        EXPECT_EQ(ParseDatabaseName(f.Text, name, error), f.Ok) << f.Text << ": " << error;
        if (f.Ok) {
            EXPECT_EQ(name.Kind, f.Kind) << f.Text;
            EXPECT_EQ(name.Target, f.Target) << f.Text;
        }
        EXPECT_EQ(RedactedUrl(f.Text), f.Shown);
        // A form refused for an unknown setting may show that setting's value.
        if (f.Text.find("bogus") != std::string::npos) continue;
        // What libpq may echo: the password as written, decoded or encoded.
        const std::string echoed = f.Ok && f.Kind == Pg && f.Shown != f.Text
                                       ? " p/a@ss p%2Fa%40ss " + name.Target
                                       : std::string();
        for (const std::string& shown : {error, WithoutPasswords(f.Text + echoed, f.Text)})
            for (const char* part : {"a@ss", "a%40ss"})
                EXPECT_EQ(shown.find(part), std::string::npos) << f.Text << ": " << shown;
    }
}

TEST(StoreConfig, StationNamesAndDates) {
    const std::string sharp = "\xc3\x9f"; // one character, two bytes
    std::string longest;
    for (int i = 0; i < 64; ++i)
        longest += sharp;
    for (const auto& [name, ok] :
         std::vector<std::pair<std::string, bool>>{{"bench-7", true},
                                                   {"Linie 2 (links) #3", true},
                                                   {longest, true},
                                                   {std::string(64, 'x'), true},
                                                   {"", false},
                                                   {std::string(65, 'x'), false},
                                                   {longest + "x", false},
                                                   {"a\nb", false},
                                                   {"a\tb", false},
                                                   {"a\x7f", false},
                                                   {"a\xc2\x85", false},     // NEL
                                                   {"a\xe2\x80\xa8", false}, // line separator
                                                   {"a\xff", false},
                                                   {"a\xc0\xaf", false}, // overlong '/'
                                                   {" bench", false},
                                                   {"bench ", false}}) {
        std::string error;
        EXPECT_EQ(CheckStationName(name, error), ok) << name;
    }
    for (const auto& [date, ok] :
         std::vector<std::pair<std::string, bool>>{{"2024-02-29", true},
                                                   {"2000-02-29", true},
                                                   {"2025-12-31", true},
                                                   {"2023-02-29", false},
                                                   {"1900-02-29", false},
                                                   {"2025-04-31", false},
                                                   {"2025-13-01", false},
                                                   {"2025-00-10", false},
                                                   {"2025-01-00", false},
                                                   {"0000-01-01", false},
                                                   {"2025-1-01", false},
                                                   {"2025/01/01", false}}) {
        EXPECT_EQ(ValidCalendarDate(date), ok) << date;
    }
}

struct Store : ::testing::Test {
    TStoreDatabase Db;
    std::unique_ptr<IProductionStore> S; // no station: the reports' view
    // One store per station, as each station is a process of its own.
    std::map<std::string, std::unique_ptr<IProductionStore>> Stations;

    void SetUp() override {
        if (!Db.Ready()) GTEST_SKIP() << Db.Why();
        S = Open();
    }
    std::unique_ptr<IProductionStore> Open() {
        std::string error;
        auto s = OpenProductionStore(Db.Url(), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    // The store that holds `station` (opened and taken on first use).
    IProductionStore& At(const std::string& station, std::vector<TChipRecord>* unknown = nullptr) {
        std::unique_ptr<IProductionStore>& s = Stations[station];
        if (!s) {
            s = Open();
            std::vector<TChipRecord> settled;
            std::string error;
            EXPECT_TRUE(s->HoldStation(station, settled, error)) << error;
            if (unknown) *unknown = settled;
        }
        return *s;
    }
    static TClaimRequest Sequential(const std::string& station, const std::string& start = "0041") {
        TClaimRequest r;
        r.Station = station;
        r.Settings.SerialStartAddr = 0x10;
        r.Settings.SerialByteCount = 2;
        r.Settings.SerialBytes[0] = std::stoi(start.substr(2), nullptr, 16);
        r.Settings.SerialBytes[1] = std::stoi(start.substr(0, 2), nullptr, 16);
        r.Series = SeriesKeyOf("OV128", r.Settings);
        return r;
    }
    TClaim Claim(const TClaimRequest& r) {
        TClaim c;
        std::string error;
        EXPECT_TRUE(At(r.Station).Claim(r, c, error)) << error;
        return c;
    }
    static TChipRecord Pending(const TClaimRequest& r, const TClaim& c) {
        TChipRecord rec;
        rec.Station = r.Station;
        rec.Operation = "auto";
        rec.Model = "OV128";
        rec.Series = r.Series;
        rec.Serial = c.Number;
        rec.SerialIndex = c.Index;
        return rec;
    }
    void Use(const TClaimRequest& r, const TClaim& c, bool pass = true,
             const std::string& utc = "") {
        TChipRecord rec = Pending(r, c);
        rec.Utc = utc;
        rec.Pass = pass;
        rec.Verdicts = pass ? "Data program & verify OK!!\n" : "FAIL ID verify fail!!\n";
        rec.Failure = pass ? "" : "ID verify fail!!";
        std::string error;
        EXPECT_TRUE(At(r.Station).Record(rec, true, error)) << error;
        EXPECT_GT(rec.Id, 0);
    }
};

TEST_F(Store, ClaimsAreHeldThroughFailuresAndRestarts) {
    const TClaimRequest a = Sequential("A"), b = Sequential("B");
    TClaim c = Claim(a);
    EXPECT_EQ(c.Number, "0041");
    EXPECT_FALSE(c.Continued);
    EXPECT_FALSE(c.Resumed);
    // A failed run keeps its number; another station gets the next one.
    c = Claim(a);
    EXPECT_EQ(c.Number, "0041");
    EXPECT_TRUE(c.Resumed);
    EXPECT_EQ(Claim(b).Number, "0042");
    Use(a, c);
    c = Claim(a);
    EXPECT_EQ(c.Number, "0043");
    EXPECT_TRUE(c.Continued);
    EXPECT_EQ(c.Index, 2);

    // Another start value for a series in use: the series goes on.
    Stations.clear();
    EXPECT_EQ(Claim(Sequential("B", "0001")).Number, "0042");
    EXPECT_EQ(Claim(Sequential("C", "0001")).Number, "0044");
    std::vector<THeldClaim> held;
    std::string error;
    ASSERT_TRUE(S->HeldClaims(held, error)) << error;
    std::set<std::string> numbers;
    for (const THeldClaim& h : held)
        numbers.insert(h.Station + h.Number);
    EXPECT_EQ(numbers, (std::set<std::string>{"A0043", "B0042", "C0044"}));

    // The operator's explicit restart: A starts at 0041 again.
    TClaimRequest again = Sequential("A");
    again.Restart = true;
    c = Claim(again);
    EXPECT_EQ(c.Number, "0041");
    EXPECT_FALSE(c.Resumed);
    Use(again, c);
    // 0042 is B's and 0044 C's: A skips them.
    EXPECT_EQ(Claim(a).Number, "0043");
}

// A station name belongs to one live store at a time; claims need it.
TEST_F(Store, AStationIsHeldByOneProcess) {
    std::vector<TChipRecord> unknown;
    std::string error;
    At("bench3:Com2");
    auto second = Open();
    EXPECT_FALSE(second->HoldStation("bench3:Com2", unknown, error));
    EXPECT_NE(error.find("is in use by another process (pid " + std::to_string(getpid())),
              std::string::npos)
        << error;
    TClaim c;
    EXPECT_FALSE(second->Claim(Sequential("bench3:Com2"), c, error));
    EXPECT_NE(error.find("not held by this process"), std::string::npos) << error;
    EXPECT_TRUE(second->HoldStation("bench3:Com1", unknown, error)) << error;
    // The holder goes (a process that ends, however): the name is free.
    Stations.erase("bench3:Com2");
    auto third = Open();
    EXPECT_TRUE(third->HoldStation("bench3:Com2", unknown, error)) << error;
}

// A claim armed on a chip is used up whatever happens to the run: a
// record with or without `consume`, or none at all (the station stopped),
// after which the next start records an unknown outcome and moves on.
TEST_F(Store, AnArmedNumberIsNeverHandedOutAgain) {
    const TClaimRequest a = Sequential("A");
    std::string error;
    TClaim c = Claim(a);
    ASSERT_TRUE(At("A").Arm(Pending(a, c), error)) << error;
    Stations.clear(); // the station stops with 0041 on a chip
    std::vector<TChipRecord> unknown;
    At("A", &unknown);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].Serial, "0041");
    EXPECT_EQ(unknown[0].Failure, UnknownOutcomeText);
    EXPECT_TRUE(unknown[0].Consumed);
    c = Claim(a);
    EXPECT_EQ(c.Number, "0042");
    EXPECT_FALSE(c.Resumed);
    // Not armed: the run ended before the chip was touched, the number stays.
    Stations.clear();
    At("A", &unknown);
    EXPECT_TRUE(unknown.empty());
    c = Claim(a);
    EXPECT_EQ(c.Number, "0042");
    EXPECT_TRUE(c.Resumed);
    // Armed and recorded as a failure without `consume`: used up all the same.
    ASSERT_TRUE(At("A").Arm(Pending(a, c), error)) << error;
    TChipRecord rec = Pending(a, c);
    ASSERT_TRUE(At("A").Record(rec, false, error)) << error;
    EXPECT_TRUE(rec.Consumed);
    // Armed, then claimed again in the same process (its record was lost).
    c = Claim(a);
    EXPECT_EQ(c.Number, "0043");
    ASSERT_TRUE(At("A").Arm(Pending(a, c), error)) << error;
    c = Claim(a);
    EXPECT_EQ(c.Number, "0044");
    ASSERT_EQ(c.Unknown.size(), 1u);
    EXPECT_EQ(c.Unknown[0].Serial, "0043");
    std::vector<TChipRecord> chips;
    ASSERT_TRUE(S->Chips({}, chips, error)) << error;
    std::vector<std::string> used;
    for (const TChipRecord& chip : chips)
        if (chip.Consumed) used.push_back(chip.Serial);
    EXPECT_EQ(used, (std::vector<std::string>{"0041", "0042", "0043"}));
    // Nothing to arm without a claim.
    TClaim none;
    none.Number = "0099";
    none.Index = 88;
    EXPECT_FALSE(At("A").Arm(Pending(a, none), error));
}

TEST_F(Store, SeriesAreKeyedBySettingsAndModeAndQtpFiles) {
    TClaimRequest r = Sequential("A", "0000");
    r.Settings.SerialRandom = 1;
    r.Series = SeriesKeyOf("OV128", r.Settings);
    std::vector<std::string> got;
    for (int k = 0; k < 4; ++k) {
        const TClaim c = Claim(r);
        got.push_back(c.Number);
        Use(r, c);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0000", "0001", "0003", "0006"}));
    // Increment 3 is another series, starting at its own value.
    TClaimRequest three = Sequential("A", "0000");
    three.Settings.SerialIncrement = 3;
    three.Series = SeriesKeyOf("OV128", three.Settings);
    EXPECT_NE(three.Series, r.Series);
    TClaim c = Claim(three);
    Use(three, c);
    EXPECT_EQ(Claim(three).Number, "0003");

    TClaimRequest q;
    q.Qtp = true;
    q.QtpRecords = 2;
    q.Series = QtpSeriesKey(Sha256Hex(":020010000131BC\r\n:020010000231BB\r\n:00000001FF"));
    q.Station = "A";
    EXPECT_EQ(Claim(q).Index, 0);
    q.Station = "B";
    EXPECT_EQ(Claim(q).Index, 1);
    q.Station = "C";
    EXPECT_TRUE(Claim(q).Exhausted);
    q.Station = "A";
    EXPECT_EQ(Claim(q).Index, 0); // still held by A
}

TEST_F(Store, ReportGroupsByDayStationAndModel) {
    const TClaimRequest a = Sequential("A"), b = Sequential("B");
    for (int k = 0; k < 3; ++k)
        Use(a, Claim(a), k != 1, "2026-12-07T10:00:0" + std::to_string(k) + "Z");
    Use(b, Claim(b), true, "2026-12-08T08:00:00Z");
    Use(a, Claim(a), true, "2026-12-08T09:00:00Z");
    std::vector<TReportRow> rows;
    std::string error;
    ASSERT_TRUE(S->Report({}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Day, "2026-12-07");
    EXPECT_EQ(rows[0].Station, "A");
    EXPECT_EQ(rows[0].Chips, 3);
    EXPECT_EQ(rows[0].Passes, 2);
    EXPECT_EQ(rows[0].Fails, 1);
    EXPECT_EQ(rows[0].FirstSerial, "0041");
    EXPECT_EQ(rows[0].LastSerial, "0043");
    EXPECT_EQ(rows[1].Station, "A");
    EXPECT_EQ(rows[1].FirstSerial, "0045");
    EXPECT_EQ(rows[2].Station, "B");
    EXPECT_EQ(rows[2].FirstSerial, "0044");

    TReportQuery q;
    q.Since = "2026-12-08";
    q.Station = "A";
    ASSERT_TRUE(S->Report(q, rows, error));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Chips, 1);
    std::vector<TChipRecord> chips;
    q = {};
    q.Limit = 2;
    ASSERT_TRUE(S->Chips(q, chips, error));
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].Serial, "0045"); // newest first
    EXPECT_EQ(chips[1].Serial, "0044");
    ASSERT_TRUE(S->Chips({}, chips, error));
    ASSERT_EQ(chips.size(), 5u);
    EXPECT_EQ(chips[1].Failure, "ID verify fail!!");
    EXPECT_FALSE(chips[1].Pass);
    EXPECT_TRUE(chips[1].Consumed);
}

// Stations on their own connections, claiming and using numbers at once:
// every number once, none skipped.
TEST_F(Store, ConcurrentStationsNeverShareANumber) {
    constexpr int Stations = 4, Each = 30;
    std::vector<std::vector<std::string>> used(Stations);
    std::vector<std::thread> threads;
    for (int t = 0; t < Stations; ++t)
        threads.emplace_back([&, t] {
            std::string error;
            auto s = OpenProductionStore(Db.Url(), error);
            ASSERT_TRUE(s) << error;
            const TClaimRequest r = Sequential("S" + std::to_string(t), "0000");
            std::vector<TChipRecord> unknown;
            ASSERT_TRUE(s->HoldStation(r.Station, unknown, error)) << error;
            for (int k = 0; k < Each; ++k) {
                TClaim c;
                ASSERT_TRUE(s->Claim(r, c, error)) << error;
                if (k % 7 == 3) { // a failed run
                    ASSERT_TRUE(s->Claim(r, c, error)) << error;
                }
                TChipRecord rec;
                rec.Station = r.Station;
                rec.Series = r.Series;
                rec.Serial = c.Number;
                rec.SerialIndex = c.Index;
                rec.Pass = true;
                ASSERT_TRUE(s->Record(rec, true, error)) << error;
                used[size_t(t)].push_back(c.Number);
            }
        });
    for (auto& t : threads)
        t.join();
    std::set<int> all;
    for (const auto& u : used)
        for (const std::string& n : u)
            EXPECT_TRUE(all.insert(std::stoi(n, nullptr, 16)).second) << n;
    ASSERT_EQ(all.size(), size_t(Stations * Each));
    EXPECT_EQ(*all.begin(), 0);
    EXPECT_EQ(*all.rbegin(), Stations * Each - 1);
}

// A station's database from the first schema: upgraded in place, its
// held claims kept.
TEST_F(Store, TheFirstSchemaIsUpgraded) {
    const TClaimRequest a = Sequential("A");
    Claim(a);
    Stations.clear();
    S.reset();
    for (const char* column : {"armed_utc", "armed_serial", "model", "data_file", "data_sha256",
                               "checksum", "qtp_record"})
        Db.Execute(std::string("ALTER TABLE claims DROP COLUMN ") + column);
    Db.Execute("DROP TABLE stations");
    Db.Execute("UPDATE schema_version SET version = 1");
    TClaim c = Claim(a);
    EXPECT_EQ(c.Number, "0041");
    EXPECT_TRUE(c.Resumed);
    std::string error;
    EXPECT_TRUE(At("A").Arm(Pending(a, c), error)) << error;
}

TEST_F(Store, SchemaIsVersionedAndANewerOneRefused) {
    S.reset();
    Db.Execute("UPDATE schema_version SET version = 99");
    std::string error;
    EXPECT_FALSE(OpenProductionStore(Db.Url(), error));
    EXPECT_NE(error.find("schema version 99 is newer"), std::string::npos) << error;
    Db.Execute("UPDATE schema_version SET version = " + std::to_string(StoreSchemaVersion));
    EXPECT_TRUE(OpenProductionStore(Db.Url(), error)) << error;
}

} // namespace
} // namespace orvan::test
