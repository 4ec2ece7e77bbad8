// The statistics controller's rows, cleaning, columns, batches and its shared instance.
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "services/GlobalVariables.h"
#include "tests/services/StatsTestSupport.h"

namespace {

using TW::StatsController;
using TW::StatsRow;

// Drives the statistics controller through its public calls and checks what it stores, formats and
// passes on. A counted row takes the country set at that moment, waits in the current batch and
// becomes text when that batch is serialised, here after a switch has put a new batch in its
// place. Setters store a column and may hand it to two plugin classes, whose recorded calls the
// tests read back. The controller is one shared instance, so the tests need a start without one,
// and they get the server, clock and helpers from the base fixture.
class StatsControllerTest : public statstest::StatsTest {};

TEST_F(StatsControllerTest, TheControllerIsMadeOnceAndLaterCallsReturnItUnchanged) {
    EXPECT_EQ(StatsController::GetInstance(), nullptr);
    auto first = StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    // Different arguments on purpose: the second call must ignore them all, so the periods 1 and 2
    // neither replace 15 and 60 nor trigger the raising of low values.
    auto second = StatsController::GetSharedController("p-2", "d-2", "other", 1, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(StatsController::GetInstance(), first);
    EXPECT_EQ(second->gameId(), "brinzel");
    EXPECT_EQ(second->GetPid(), "p-1");
    EXPECT_EQ(second->uploadPeriodSeconds(), 60);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_TRUE(first->IsStatsCapturingEnabled());
    EXPECT_TRUE(first->statsTimersEnabled());
}

// The two floors differ: a disk period of 1 s becomes 3 s and an upload period of 2 s becomes 30
// s.
TEST_F(StatsControllerTest, PeriodsBelowTheirFloorAreRaisedToIt) {
    auto stats = StatsController::GetSharedController("p", "d", "g", 1, 2);
    EXPECT_EQ(stats->diskPeriodSeconds(), 3);
    EXPECT_EQ(stats->uploadPeriodSeconds(), 30);
}

TEST_F(StatsControllerTest, TheSessionIdIsTheEpochWithoutItsFirstTwoDigitsAndAFiveDigitNumber) {
    auto stats = Make();
    // With the clock at 1704067200 the leading 17 is dropped, which leaves 04067200. An underscore
    // follows at index 8, so the random part starts at index 9.
    std::string id = stats->GetSessoinId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9]{8}_[0-9]{5}"))) << id;
    // The manual clock starts at 1704067200 s.
    EXPECT_EQ(id.substr(0, 9), "04067200_");
    int number = std::stoi(id.substr(9));
    EXPECT_GE(number, 10000);
    // The upper bound is 99998, so 99999 is outside the accepted range although it also has five
    // digits.
    EXPECT_LE(number, 99998);
    EXPECT_EQ(TW::StatsSink::SessionId(), id);
}

TEST_F(StatsControllerTest, ValuesAreCutToFiftyCharactersThenCleaned) {
    // Despite its name the string has 63 characters, 16 of them commas. The first fifty are
    // sixteen groups of two letters and a comma (48) plus GH. Dropping the commas leaves 34
    // letters, a to z and A to H. Cleaning before the cut would keep all 47 letters, so the
    // expected text fixes the order of the two steps.
    const std::string sixtyWithCommas = "ab,cd,ef,gh,ij,kl,mn,op,qr,st,uv,wx,yz,AB,CD,EF,GHIJKLMNOPQRSTU";
    ASSERT_EQ(sixtyWithCommas.size(), 63u);
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::string stored;
    };
    // Sixty characters take 120 bytes. Cutting at fifty characters leaves 100 bytes, while a cut
    // at fifty bytes would leave just 25 characters.
    std::string accents;
    for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";  // é, two bytes each
    std::string fiftyAccents;
    for (int i = 0; i < 50; ++i) fiftyAccents += "\xC3\xA9";
    const Case cases[] = {
        {"commas among the first fifty are dropped after the cut", sixtyWithCommas,
         "abcdefghijklmnopqrstuvwxyzABCDEFGH"},
        {"every separator goes", std::string("a\nb\rc|d,e\"f"), "abcdef"},
        {"short values stay", std::string("lobby_screen"), "lobby_screen"},
        {"null is empty", std::nullopt, ""},
        {"characters, not bytes", accents, fiftyAccents},
    };
    for (const Case& c : cases) {
        // An empty optional stands for a null value and must end as an empty string. The view
        // points into the case's own string, which outlives the call.
        std::optional<std::string_view> view;
        if (c.value) view = *c.value;
        EXPECT_EQ(StatsController::SanitizeStatVal(StatsController::CheckAndResizeStatVal(view, 50)), c.stored)
            << c.name;
    }

    auto stats = Make();
    // The same long value goes in through Count, to show that a counted row's genus gets the cut
    // and the cleaning without the caller doing either.
    stats->Count("debug", 1, "k", "", "", "", sixtyWithCommas, false);
    EXPECT_EQ(stats->PendingRows().at(0).genus, "abcdefghijklmnopqrstuvwxyzABCDEFGH");
}

TEST_F(StatsControllerTest, RowsWriteThirteenFieldsInSerialiseOrderEvenWhenEmpty) {
    auto stats = Make();
    stats->SetCity("Pune, West");
    stats->SetIsp("Net|Co");
    stats->Count("", 0, "", "", "", "", "", false);
    stats->Count("button", 7, "k", "p", "c", "f", "g", false);
    stats->AddNewQueueToListOfCounterQueues();
    std::string text = stats->Batch(0)->serializeData();
    auto rows = Split(text, '|');
    // The batch text puts a separator before each row, so two rows split into three parts with an
    // empty first one. A spool file can therefore put its pid and os prefix directly in front of
    // this text.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(Split(rows[1], ',').size(), 13u);
    // Empty values keep their commas, which holds the field positions fixed: the timestamp is at
    // index 7 and the session id at index 12. City and ISP have already lost their separators
    // here, since a comma left in Pune, West would add a fourteenth field.
    EXPECT_EQ(rows[1], ",0,,,,,,1704067200,India,Pune West,NetCo,2.5," + stats->GetSessoinId());
    EXPECT_EQ(rows[2], "button,7,k,p,c,f,g,1704067200,India,Pune West,NetCo,2.5," + stats->GetSessoinId());
}

TEST_F(StatsControllerTest, ABatchTextIsComputedOnceAndKept) {
    auto stats = Make();
    stats->Count("debug", 1, "k", "", "", "", "a", false);
    stats->AddNewQueueToListOfCounterQueues();
    auto batch = stats->Batch(0);
    std::string first = batch->serializeData();
    // A row forced into the finished batch does not change its kept text.
    stats->AppendToStatsCounterQueue(std::make_shared<TW::StatsCounter>(1));
    // Serialising comes first and the extra row second. The text built by the first call must stay
    // as it was, so a row added afterwards is absent from it.
    batch->Enqueue(std::make_shared<TW::StatsCounter>(2));
    EXPECT_EQ(batch->serializeData(), first);
    // Comparing addresses shows that both calls return a reference to one stored string and not a
    // fresh copy.
    EXPECT_EQ(&batch->serializeData(), &batch->serializeData());
}

TEST_F(StatsControllerTest, ABatchSwitchMakesANewBatchCurrent) {
    auto stats = Make();
    stats->Count("debug", 1, "k", "", "", "", "in-0", false);
    stats->AddNewQueueToListOfCounterQueues();
    stats->Count("debug", 1, "k", "", "", "", "in-1", false);
    // Keys start at 0, so one switch makes batch 1 the current one, and the row counted after it
    // lands there while batch 0 stays at one row.
    EXPECT_EQ(stats->highestKeyofCQ(), 1);
    EXPECT_EQ(stats->Batch(0)->size(), 1u);
    EXPECT_EQ(stats->Batch(1)->size(), 1u);

    // Rows never reach a finished batch.
    stats->AddNewQueueToListOfCounterQueues();
    stats->Count("debug", 1, "k", "", "", "", "in-2", false);
    EXPECT_EQ(stats->Batch(1)->size(), 1u);
    EXPECT_EQ(stats->BatchKeys(), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST_F(StatsControllerTest, CaptureDisabledDropsRowsButStillSendsAppOpenRecords) {
    auto stats = Make();
    stats->DisableStatsCapturing();
    stats->Count("debug", 1, "k", "", "", "", "lost", false);
    // The last argument asks for immediate sending. Such a row is dropped as well while capturing
    // is off, so the one post expected below can come from Open alone.
    stats->Count("debug", 1, "k", "", "", "", "lost too", true);
    stats->Open("appOpen", 1, 0, 0);
    Settle();
    EXPECT_TRUE(stats->PendingRows().empty());
    ASSERT_TRUE(routes_->waitForPosts(1, std::chrono::seconds(5)));
    EXPECT_EQ(routes_->posts().at(0).field, "o");
    stats->EnableStatsCapturing();
    stats->Count("debug", 1, "k", "", "", "", "kept", false);
    EXPECT_EQ(stats->PendingRows().size(), 1u);
}

TEST_F(StatsControllerTest, TheAppOpenRecordCarriesTheColumnsAndOnlyTheEventIsCleaned) {
    auto stats = Make();
    // The comma in this value and the one in the network state survive into the record, because
    // those two setters store their text as given. A reader of the record cannot count on a fixed
    // number of commas.
    stats->setDuid("duid,1");
    stats->SetModel("PC");
    stats->SetOsVersion("Linux 6.1");
    stats->SetLanguage("English");
    stats->SetLocale("en-IN");
    stats->SetNetworkState("Wifi, fast");
    stats->SetCarrier("Air");
    stats->Open("app|Open", 1, 0, 0);
    ASSERT_TRUE(routes_->waitForPosts(1, std::chrono::seconds(5)));
    // The record has two parts split by a bar: duid and os, then the device columns, the event,
    // its count and the session id. The event app|Open loses its bar, which would otherwise look
    // like a further part.
    EXPECT_EQ(routes_->posts().at(0).value,
              "duid,1,gplay|PC,gplay,Linux 6.1,English,en-IN,2.5,Wifi, fast,Air,appOpen,1," + stats->GetSessoinId());
}

TEST_F(StatsControllerTest, EachSetterStoresItsValueAndPassesItOnByMethod) {
    auto stats = Make();
    struct Case {
        // Member pointers let one loop run the same checks over all the setters. A new setter
        // needs a row here with its getter, whether its value is cleaned, and the method name each
        // plugin receives.
        void (StatsController::*set)(const std::string&);
        std::string (StatsController::*get)() const;
        bool cleaned;
        const char* uploaderMethod;  // nullptr: not passed to it
        const char* threadMethod;
    };
    const Case cases[] = {
        {&StatsController::setPid, &StatsController::GetPid, false, "UpdatePid", "UpdatePid"},
        {&StatsController::SetOs, &StatsController::GetOs, true, "UpdateOs", "UpdateOs"},
        {&StatsController::SetSessoinId, &StatsController::GetSessoinId, false, "UpdateSessionId", "UpdateSessionId"},
        {&StatsController::SetClientVersion, &StatsController::GetClientVersion, false, "UpdateClientVersion",
         "UpdateClientVersion"},
        {&StatsController::SetOsVersion, &StatsController::GetOsVersion, true, "UpdateOsVersion", nullptr},
        {&StatsController::SetModel, &StatsController::GetModel, true, "UpdateModel", nullptr},
        {&StatsController::SetCarrier, &StatsController::GetCarrier, true, "UpdateCarrier", nullptr},
        {&StatsController::SetLocale, &StatsController::GetLocale, true, "UpdateLocale", nullptr},
        {&StatsController::SetLanguage, &StatsController::GetLanguage, true, "UpdateLanguage", nullptr},
        {&StatsController::SetCity, &StatsController::GetCity, true, "UpdateCity", "UpdateCity"},
        {&StatsController::SetIsp, &StatsController::GetIsp, true, "UpdateIsp", "UpdateIsp"},
        {&StatsController::SetNetworkState, &StatsController::GetNetworkState, false, "UpdateNetworkState", nullptr},
        {&StatsController::setDuid, &StatsController::GetDuid, false, "UpdateDuid", nullptr},
        {&StatsController::SetCountry, &StatsController::GetCountry, false, nullptr, nullptr},
    };
    const std::string raw = "a,b|c";
    for (const Case& c : cases) {
        // Both call records are emptied for each case, since Make and the previous case have made
        // calls too and the comparisons below demand exactly one call or none.
        TW::BackgroundStatsUploader::Reset();
        TW::AndroidBackgroundThread::Reset();
        ((*stats).*c.set)(raw);
        // A cleaned column turns a,b|c into abc. The plugins must receive this stored form, not
        // the raw argument.
        const std::string stored = c.cleaned ? "abc" : raw;
        EXPECT_EQ(((*stats).*c.get)(), stored) << (c.uploaderMethod ? c.uploaderMethod : "country");
        auto uploader = TW::BackgroundStatsUploader::calls();
        auto thread = TW::AndroidBackgroundThread::calls();
        if (c.uploaderMethod)
            EXPECT_EQ(uploader, (std::vector<TW::PluginCall>{{c.uploaderMethod, {stored}}}));
        else
            EXPECT_TRUE(uploader.empty());
        if (c.threadMethod)
            EXPECT_EQ(thread, (std::vector<TW::PluginCall>{{c.threadMethod, {stored}}}));
        else
            EXPECT_TRUE(thread.empty());
    }

    TW::BackgroundStatsUploader::Reset();
    TW::AndroidBackgroundThread::Reset();
    // The address goes to three places: the global value, the uploader and the background thread.
    // The two plugins take it under different method names.
    stats->SetServerUrl("http://127.0.0.1:1/s");
    EXPECT_EQ(TW::GlobalVariables::STATS_SERVER_URL(), "http://127.0.0.1:1/s");
    EXPECT_EQ(TW::BackgroundStatsUploader::calls(),
              (std::vector<TW::PluginCall>{{"UpdateServerUrl", {"http://127.0.0.1:1/s"}}}));
    EXPECT_EQ(TW::AndroidBackgroundThread::calls(),
              (std::vector<TW::PluginCall>{{"SetStatsURL", {"http://127.0.0.1:1/s"}}}));
}

TEST_F(StatsControllerTest, InitialisationPassesPidOsAndUrlToTheBackgroundThread) {
    // Calls the controller directly instead of using Make, whose later setters would add calls.
    // The os is still empty at this point, hence the empty UpdateOs value.
    auto stats = StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    auto calls = TW::AndroidBackgroundThread::calls();
    // Stops the test before the indexing below if calls are missing. Further calls may follow;
    // just the first three and their order are fixed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (TW::PluginCall{"UpdatePid", {"p-1"}}));
    EXPECT_EQ(calls[1], (TW::PluginCall{"UpdateOs", {""}}));
    EXPECT_EQ(calls[2], (TW::PluginCall{"SetStatsURL", {server_.baseUrl() + "/stats"}}));
    EXPECT_EQ(TW::GlobalVariables::STATS_SERVER_URL(), server_.baseUrl() + "/stats");
}

TEST_F(StatsControllerTest, AFailingPluginCallIsLoggedAndTheColumnKeepsItsValue) {
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    TWLogger::SetCrashReporter(reporter);
    auto stats = Make();
    // Set after Make, so the plugin calls made while the controller starts do not fail and add log
    // lines of their own.
    TW::BackgroundStatsUploader::SetFailure("plugin gone");
    stats->SetModel("PC");
    EXPECT_EQ(stats->GetModel(), "PC");
    EXPECT_EQ(LogCount("Unable to update stats UpdateModel: plugin gone"), 1u);
}

TEST_F(StatsControllerTest, SetPidSetsTheCrashKeyAndBothPlugins) {
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    TWLogger::SetCrashReporter(reporter);
    // Starting with an empty pid shows that setPid alone fills the crash key. The plugins were
    // already called during start-up, so the checks below look at the last call.
    auto stats = Make("");
    EXPECT_EQ(stats->GetPid(), "");
    stats->setPid("p-9");
    EXPECT_EQ(stats->GetPid(), "p-9");
    EXPECT_EQ(reporter->customKeys().at("pid"), "p-9");
    EXPECT_EQ(reporter->customKeys().at("sessionId"), stats->GetSessoinId());
    EXPECT_EQ(TW::BackgroundStatsUploader::calls().back(), (TW::PluginCall{"UpdatePid", {"p-9"}}));
    EXPECT_EQ(TW::AndroidBackgroundThread::calls().back(), (TW::PluginCall{"UpdatePid", {"p-9"}}));
}

TEST_F(StatsControllerTest, TheCountryFillsLaterRowsOnly) {
    auto stats = Make();
    stats->Count("debug", 1, "a", "", "", "", "", false);
    // The first row is still waiting when the country changes. It keeps India because the country
    // is copied into a row when it is counted, not when the row is written or sent.
    stats->setCountry("IN");
    stats->Count("debug", 1, "b", "", "", "", "", false);
    auto rows = stats->PendingRows();
    EXPECT_EQ(rows[0].country, "India");
    EXPECT_EQ(rows[1].country, "IN");
}

TEST_F(StatsControllerTest, RowsSentBeforeTheControllerReachItFirst) {
    // No controller exists yet, so the sink has to hold the row and hand it over during Make. That
    // is why it precedes the row counted afterwards.
    TW::StatsSink::Send(StatsRow{"debug", 1, "early", "", "", "", "", false});
    auto stats = Make();
    stats->Count("debug", 1, "late", "", "", "", "", false);
    auto rows = stats->PendingRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kingdom, "early");
    EXPECT_EQ(rows[1].kingdom, "late");
}

TEST_F(StatsControllerTest, TheSdkSlotMakesAndFindsTheControllerOnceRegistered) {
    EXPECT_EQ(TW::StatsServiceSlot::GetShared({"p", "d", "g", 15, 60}), nullptr);
    TW::RegisterStatsWithSdk();
    auto made = TW::StatsServiceSlot::GetShared({"p", "d", "g", 20, 60});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, StatsController::GetInstance());
    EXPECT_EQ(TW::StatsServiceSlot::Get(), made);
    // The period of 20 comes from the second request. The first one, with 15, was made before
    // registration and must have created nothing.
    EXPECT_EQ(StatsController::GetInstance()->diskPeriodSeconds(), 20);
}

TEST_F(StatsControllerTest, PauseDefersPassesUntilItsTimeAndPausingAgainMovesItLater) {
    auto stats = Make();
    stats->PauseCounterStat(20);
    // The second pause is added to the first: 20 s plus 20 s gives a resume time of 40 s, not 20 s
    // from now.
    stats->PauseCounterStat(20);
    EXPECT_TRUE(stats->IsCounterStatPaused());
    stats->Count("debug", 1, "k", "", "", "", "a", false);
    TickFor(30);  // 30 s: the first batch is finished but not written
    EXPECT_FALSE(std::filesystem::exists(CounterFile(stats, 0)));
    TickFor(15);  // 45 s: the resume time (40 s) has passed
    EXPECT_FALSE(stats->IsCounterStatPaused());
    EXPECT_TRUE(std::filesystem::exists(CounterFile(stats, 0)));
    // The clock does not move between these two calls, so the pause ends through the resume call
    // and not through elapsed time.
    stats->PauseCounterStat(5);
    stats->ResumeCounterStat();
    EXPECT_FALSE(stats->IsCounterStatPaused());
}

TEST_F(StatsControllerTest, ReleaseReferenceForgetsTheInstanceAndStopsTheTimers) {
    auto stats = Make();
    stats->ReleaseReference();
    EXPECT_EQ(StatsController::GetInstance(), nullptr);
    EXPECT_FALSE(stats->statsTimersEnabled());
    stats->Count("debug", 1, "k", "", "", "", "a", false);
    // Two upload periods of 60 s pass, the time after which a running controller posts its first
    // rows. The local pointer keeps the released controller alive, so a timer still running would
    // show up as a post.
    TickFor(120);
    EXPECT_EQ(PostsSeen(), 0u);
}

}  // namespace
