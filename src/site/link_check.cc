/*
 * Takes the first distinct texts of a link list, asks for their response heads in batches of
 * threads, and turns the outcomes into rows holding a status or a reason. check_links builds one
 * client with the common settings; check_one_link copies it, validates the text, and goes through
 * ask for HEAD and, when needed, GET. A failure without a status passes through reason_of to
 * become a short text. Threads write to their own result slots and share one exception slot
 * guarded by a mutex.
 */
#include "site/link_check.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "platform/address_guard.h"
#include "platform/http.h"
#include "shell/web_url.h"

namespace wexa {
namespace {

constexpr std::size_t kMostLinks = 100;
constexpr std::size_t kBatch = 8;
constexpr std::string_view kUserAgent = "Mozilla/5.0 (compatible; Wexa link check)";
// Ends a request once its head is seen, so no body is ever downloaded.
constexpr std::string_view kHeadSeen = "head seen";

// At most one of the two is filled: a request cut short after its head still counts as answered.
struct Answer {
  std::optional<int> status;
  std::string failure;
};

Answer ask(const HttpRequest& client, bool head) {
  HttpRequest request = client;
  request.head = head;
  Answer answer;
  // Returning a text ends http_get with an error, so the status must be saved here; that error is
  // then ignored because a status is present.
  request.check_head = [&answer](const ResponseHead& h) -> std::optional<std::string> {
    answer.status = h.status;
    return std::string(kHeadSeen);
  };
  auto got = http_get(request);
  if (got) answer.status = got->head.status;
  else if (!answer.status) answer.failure = got.error();
  return answer;
}

// The client's failures are sentences naming the host; the reasons are the kind of failure.
std::string reason_of(std::string_view failure) {
  if (failure == kAddressRefused) return "a local or private address, not checked";
  if (failure.ends_with(" timed out")) return "no answer within 10 seconds";
  for (std::string_view prefix : {"could not resolve host ", "could not connect to ", "could not resolve the proxy",
                                  "secure connection to ", "the certificate of "})
    if (failure.starts_with(prefix)) return "could not connect";
  // A redirect loop, for example, ends up here.
  return "could not be reached";
}

LinkCheck check_one_link(const HttpRequest& client, const std::string& text) {
  LinkCheck out{text, 0, ""};
  auto url = check_web_url(text);
  if (!url) {
    out.error = "not a web address";
    return out;
  }
  HttpRequest request = client;
  request.url = *url;
  Answer head = ask(request, true);
  if (!head.status) {
    out.error = reason_of(head.failure);
    return out;
  }
  int status = *head.status;
  // Some servers refuse HEAD; their GET answer counts, and a failed GET leaves the HEAD status.
  if (status >= 400) {
    // HEAD 405 then GET 200 gives 200; HEAD 404 then a GET that times out stays 404.
    if (Answer get = ask(request, false); get.status) status = *get.status;
  }
  out.status = static_cast<std::uint16_t>(status);
  return out;
}

}  // namespace

std::vector<LinkCheck> check_links(const std::vector<std::string>& urls, std::chrono::milliseconds timeout) {
  std::vector<std::string> taken;
  // The views point into urls, not taken, whose strings may move as it grows.
  std::set<std::string_view> seen;
  for (const auto& u : urls) {
    if (taken.size() == kMostLinks) break;
    if (seen.insert(u).second) taken.push_back(u);
  }
  HttpRequest client;
  client.headers.push_back({"User-Agent", std::string(kUserAgent)});
  client.timeout = timeout;
  client.redirects = RedirectMode::Policy;
  client.body_cap = 0;

  // Sized before any thread starts, so slots never move and row i belongs to taken[i] whatever
  // finishes first.
  std::vector<LinkCheck> out(taken.size());
  std::exception_ptr failure;
  std::mutex failure_mutex;
  for (std::size_t start = 0; start < taken.size(); start += kBatch) {
    // One slow link holds back the next batch: at most 8 requests are in flight.
    std::vector<std::jthread> batch;
    // With 11 links the batches are 0 to 7 and 8 to 10. The index is captured by value because the
    // loop changes it while threads run.
    for (std::size_t i = start; i < std::min(start + kBatch, taken.size()); ++i)
      batch.emplace_back([&, i] {
        // An exception leaving a thread's function would terminate the process.
        try {
          out[i] = check_one_link(client, taken[i]);
        } catch (...) {
          std::lock_guard lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
      });
  }
  // The jthread destructors have joined all batches, so no lock is needed. A failure does not stop
  // later batches, but it discards the rows.
  if (failure) std::rethrow_exception(failure);
  return out;
}

Result check_external_links(const std::vector<std::string>& urls) {
  // An explicit array, so an empty list gives [] and not null.
  ordered_json out = ordered_json::array();
  for (const auto& check : check_links(urls)) {
    ordered_json row;
    row["url"] = check.url;
    row["status"] = check.status;
    row["error"] = check.error;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace wexa
