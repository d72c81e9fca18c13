/*
 * Drives a Dispatcher through its public calls, with small test commands whose handlers return
 * what they decoded, and compares each answer with an exact value or sentence. The fixture's
 * call() turns the reply callback into a blocking return, so the sentence cases read as plain
 * input and output. The tests about timing pass their own callbacks instead and use promises to
 * control which task finishes first. State shared with worker threads is guarded by a mutex, an
 * atomic or a promise. The last two tests check the constructor's rule that a name may appear
 * once.
 */
#include "shell/dispatcher.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "shell/command_table.h"

namespace wexa {
namespace {

// A table of test-only rows covering every argument kind; it never reaches a host.
std::vector<Command> test_table() {
  // Ignores its arguments, so an answer of "ran" shows only that decoding let the call through.
  // The cast to void keeps the unused parameter from raising a warning.
  auto echo = [](const Args& a, App&) -> Result { (void)a; return "ran"; };
  // Rows that return their arguments let a test see the decoded value itself, for example the pair
  // of path and flag from list_vault.
  return {
      {"list_vault", {{"path", ArgKind::Text}, {"includeHidden", ArgKind::OptBool}}, Mode::Task,
       [](const Args& a, App&) -> Result { return json{a.text("path"), a.flag("includeHidden")}; }},
      {"read_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}}, Mode::InPlace, echo},
      {"search_notes", {{"vault", ArgKind::Text}, {"query", ArgKind::Text}, {"limit", ArgKind::Count}},
       Mode::Task, echo},
      {"search_stock_images", {{"page", ArgKind::Page}}, Mode::Blocking, echo},
      {"prefs_set", {{"value", ArgKind::Json}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return json{{"got", a.value("value")}}; }},
      {"open_terminal", {{"dir", ArgKind::Text}, {"app", ArgKind::OptText}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return a.opt_text("app") ? json(*a.opt_text("app")) : json("none"); }},
      {"write_binary_file", {{"bytes", ArgKind::Bytes}}, Mode::Task,
       [](const Args& a, App&) -> Result { return a.bytes("bytes").size(); }},
      {"list_css_snippets", {{"overrides", ArgKind::BoolMap}}, Mode::Task, echo},
      {"git_conflicts_finish", {{"resolutions", ArgKind::Resolutions}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // at(0) reads just the first entry and would throw on an empty list. Content and side
         // come back as a two-element array with null for whichever is not set.
         auto r = a.resolutions("resolutions").at(0);
         return json{r.content ? json(*r.content) : json(nullptr), r.side ? json(*r.side) : json(nullptr)};
       }},
      {"sleep_ms", {{"ms", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // Returning the same number it slept for lets a test tell from the answer which call has
         // finished.
         std::this_thread::sleep_for(std::chrono::milliseconds(a.count("ms")));
         return a.count("ms");
       }},
      {"throws", {}, Mode::Task, [](const Args&, App&) -> Result { throw std::runtime_error("boom"); }},
  };
}

// Gives each test a fresh App and Dispatcher over the test table, plus a blocking call().
class DispatcherTest : public ::testing::Test {
 protected:
  // Declared before the dispatcher, which keeps a reference to it: members are destroyed in
  // reverse order, so the App outlives the dispatcher.
  App app;
  Dispatcher dispatcher{test_table(), app};

  // The answer of one call, or the not-found sentence.
  Result call(std::string_view name, json body) {
    // The reply owns its promise: the worker may still be inside set_value when get() returns.
    auto answer = std::make_shared<std::promise<Result>>();
    auto fut = answer->get_future();
    // Reply is a std::function and needs a copyable callable, while a promise can only be moved;
    // the shared pointer bridges that. When dispatch returns false the reply is not called, so
    // waiting on the future would block for good, and the function has to return here.
    if (!dispatcher.dispatch(name, std::move(body), [answer](Result r) { answer->set_value(std::move(r)); }))
      return fail(command_not_found(name));
    return fut.get();
  }
};

// Names must match byte for byte, so a capital letter or a leading space is enough for a not-found
// answer, which keeps the space as sent. Null counts as absent for an optional argument, is
// refused for a Text one, and is a real value for a Json one, where only a missing key fails.
TEST_F(DispatcherTest, AnswersTheExactSentences) {
  // The number cases sit on the edges of their types: page takes 4294967295 and refuses
  // 4294967296, one more than 32 bits hold, and a byte takes 255 and refuses 256. Arguments are
  // judged in the order the row lists them, so a body with only a bad path is answered about the
  // missing vault.
  const struct {
    const char* name;
    json body;
    Result want;
  } cases[] = {
      {"List_vault", json::object(), fail("Command List_vault not found")},
      {" list_vault", json::object(), fail("Command  list_vault not found")},
      {"list_vault", {{"path", "/v"}}, json{"/v", false}},
      {"list_vault", {{"path", "/v"}, {"includeHidden", nullptr}}, json{"/v", false}},
      {"list_vault", {{"path", "/v"}, {"includeHidden", "true"}},
       fail("invalid args `includeHidden` for command `list_vault`: invalid type: string \"true\", expected a boolean")},
      {"read_note", {{"vault", "/v"}, {"path", nullptr}},
       fail("invalid args `path` for command `read_note`: invalid type: null, expected a string")},
      {"read_note", {{"vault", "/v"}},
       fail("invalid args `path` for command `read_note`: command read_note missing required key path")},
      // The first failing argument wins, even when a later one is wrong too.
      {"read_note", {{"path", 3}},
       fail("invalid args `vault` for command `read_note`: command read_note missing required key vault")},
      {"search_notes", {{"vault", "/v"}, {"query", "q"}, {"limit", -1}},
       fail("invalid args `limit` for command `search_notes`: invalid value: integer `-1`, expected u64")},
      {"search_notes", {{"vault", "/v"}, {"query", "q"}, {"limit", 2.5}},
       fail("invalid args `limit` for command `search_notes`: invalid type: floating point `2.5`, expected u64")},
      {"search_stock_images", {{"page", 4294967296ULL}},
       fail("invalid args `page` for command `search_stock_images`: invalid value: integer `4294967296`, expected u32")},
      {"search_stock_images", {{"page", 4294967295ULL}}, json("ran")},
      {"prefs_set", {{"value", nullptr}}, json{{"got", nullptr}}},
      {"prefs_set", json::object(),
       fail("invalid args `value` for command `prefs_set`: command prefs_set missing required key value")},
      // A body that is not an object makes every key absent.
      {"prefs_set", json::array({1}),
       fail("invalid args `value` for command `prefs_set`: command prefs_set missing required key value")},
      {"open_terminal", {{"dir", "/v"}, {"app", nullptr}, {"extra", 1}}, json("none")},
      {"open_terminal", {{"dir", "/v"}}, json("none")},
      {"write_binary_file", {{"bytes", {1, 2, 255}}}, json(3)},
      {"write_binary_file", {{"bytes", {1, 256}}},
       fail("invalid args `bytes` for command `write_binary_file`: invalid value: integer `256`, expected u8")},
      {"list_css_snippets", {{"overrides", {{"a.css", 1}}}},
       fail("invalid args `overrides` for command `list_css_snippets`: invalid type: integer `1`, expected a boolean")},
      {"git_conflicts_finish", {{"resolutions", {{{"path", "a"}, {"content", "x"}}}}}, json{"x", nullptr}},
      // A missing content means null: the file is to be removed.
      {"git_conflicts_finish", {{"resolutions", {{{"path", "a"}}}}}, json{nullptr, nullptr}},
      {"git_conflicts_finish", {{"resolutions", {{{"path", "a"}, {"content", nullptr}, {"side", "theirs"}}}}},
       json{nullptr, "theirs"}},
      {"git_conflicts_finish", {{"resolutions", {{{"content", "x"}}}}},
       fail("invalid args `resolutions` for command `git_conflicts_finish`: missing field `path`")},
      {"git_conflicts_finish", {{"resolutions", {{{"path", "a"}, {"content", 2}}}}},
       fail("invalid args `resolutions` for command `git_conflicts_finish`: invalid type: integer `2`, expected a string")},
      {"git_conflicts_finish", {{"resolutions", {{{"path", "a"}, {"content", "x"}, {"side", "left"}}}}},
       fail("invalid args `resolutions` for command `git_conflicts_finish`: side must be \"mine\" or \"theirs\"")},
  };
  // The name and body are printed with a mismatch, since all cases fail on this same line.
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.body), c.want) << c.name << " " << c.body.dump();
}

// Sends the slow call first and expects the quick one to answer first, which holds only if both
// tasks run at the same time.
TEST_F(DispatcherTest, TasksAnswerInTheOrderTheyFinish) {
  // The two replies may come from different worker threads, so the lock covers both the push and
  // the size check.
  std::mutex m;
  std::vector<std::uint64_t> order;
  std::promise<void> both;
  // Captures the locals by reference, so the test must not return while a worker is still inside
  // it.
  auto record = [&](Result r) {
    std::lock_guard lock(m);
    order.push_back(r->get<std::uint64_t>());
    // Fires at the second push only; setting a promise twice would throw.
    if (order.size() == 2) both.set_value();
  };
  ASSERT_TRUE(dispatcher.dispatch("sleep_ms", {{"ms", 300}}, record));
  ASSERT_TRUE(dispatcher.dispatch("sleep_ms", {{"ms", 10}}, record));
  both.get_future().wait();
  dispatcher.drain();  // the recorder is still unwinding on the worker after the last push
  // With both recorders finished, the vector can be read without the lock.
  EXPECT_EQ(order, (std::vector<std::uint64_t>{10, 300}));
}

// The exception's what() text, "boom", ends up in the answer behind the command name, and does not
// escape on the worker thread.
TEST_F(DispatcherTest, AThrowingTaskAnswersASentenceAndTheNextCallWorks) {
  EXPECT_EQ(call("throws", json::object()), fail("Wexa hit an unexpected problem running throws: boom"));
  // A second call through the same dispatcher shows that the throw did not take the workers down.
  EXPECT_EQ(call("sleep_ms", {{"ms", 1}}), json(1));
}

// The hook runs once the last running task has answered, not while another still runs.
TEST(Dispatcher, RunsTheIdleHookWhenTheLastRunningTaskHasAnswered) {
  App app;
  // The two "go" promises are gates that hold the tasks until the test opens them; the other two
  // report back that the first reply ran and that the hook ran.
  std::promise<void> first_go, second_go, first_done, hooked;
  // A shared future can be copied, which the lambda holding it must allow, because filling a
  // vector from a brace list copies each element.
  auto first_wait = first_go.get_future().share();
  auto second_wait = second_go.get_future().share();
  std::vector<Command> table = {
      {"first", {}, Mode::Task, [first_wait](const Args&, App&) -> Result { first_wait.wait(); return 1; }},
      {"second", {}, Mode::Task, [second_wait](const Args&, App&) -> Result { second_wait.wait(); return 2; }},
  };
  // Two workers, so that both tasks can wait at their gates at the same time.
  Dispatcher dispatcher(std::move(table), app, 2);
  // Atomic because a worker raises it while the test thread reads it.
  std::atomic<int> hooks = 0;
  // Set before the first dispatch, as the class requires.
  dispatcher.on_idle([&] {
    // Only the first run sets the promise, since a second set_value would throw; further runs
    // still raise the count and are caught by the final check.
    if (++hooks == 1) hooked.set_value();
  });
  ASSERT_TRUE(dispatcher.dispatch("first", json::object(), [&](Result) { first_done.set_value(); }));
  ASSERT_TRUE(dispatcher.dispatch("second", json::object(), [](Result) {}));
  // Opens only the first gate. The second task stays blocked, so the dispatcher is not idle when
  // the first reply arrives.
  first_go.set_value();
  first_done.get_future().wait();
  EXPECT_EQ(hooks, 0);
  second_go.set_value();
  // The wait has a limit, so a hook that does not run shows up as a failed check here.
  ASSERT_EQ(hooked.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  dispatcher.drain();
  EXPECT_EQ(hooks, 1);
}

// Adding the vector's own front element is allowed even if the vector has to grow. The copy lands
// at the end, away from its twin, so the check must not depend on the two being neighbours in the
// input.
TEST(CommandTable, RefusesANameTwice) {
  App app;
  auto table = test_table();
  table.push_back(table.front());
  EXPECT_THROW(Dispatcher(std::move(table), app), std::invalid_argument);
}

TEST(CommandTable, TheProductTableHasUniqueNames) {
  App app;
  // Construction itself is the uniqueness check: a repeated name would throw here and fail the
  // test.
  Dispatcher d(all_commands(), app);
  EXPECT_TRUE(d.has("reveal_window"));
}

}  // namespace
}  // namespace wexa
