/*
 * Serves the feed's HTTP services, one ConnectionServer per role, each listening on its own
 * thread. Start loads the web assets, binds every role's port, builds FeedContent from the ports
 * actually bound and only then starts the threads. Stop, which the destructor and each Start also
 * run, shuts the servers down and joins the threads. Configure gives every server the same chain:
 * RefuseRequest before any body is read and again before routing, a timed log line per request,
 * fault-control endpoints on the vendor role when enabled, and a catch-all GET whose answer from
 * FeedContent the shared FaultSwitch may bend.
 */
#include "serving/feed_server.h"

#include <httplib.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>

#include "text/page_template.h"
#include "text/shift_jis.h"

namespace pricelet::feed {
namespace {

// Each worker serves one request at a time, so the start of its current request
// can live with the thread.
thread_local std::chrono::steady_clock::time_point requestStart;
// Set by the pre-routing handler and cleared by the logger. A log line for a request that never
// passed pre-routing therefore shows 0 microseconds, not the time since an earlier request on the
// same thread.
thread_local bool requestStarted = false;

// 128 bits from the system's entropy, as hex.
std::string NewToken() {
    // Four 32-bit words, each written from its top four bits down as eight hex digits, give 32
    // characters.
    std::random_device entropy;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = entropy();
        for (int shift = 28; shift >= 0; shift -= 4) {
            token += kHex[(word >> shift) & 0xF];
        }
    }
    return token;
}

// 401 adds WWW-Authenticate: Bearer, and Allow is sent only when the refusal names methods. The
// reason goes out as one line of plain text.
void DeliverRefusal(const Refusal& refusal, httplib::Response& res) {
    res.status = refusal.status;
    if (!refusal.allow.empty()) {
        res.set_header("Allow", refusal.allow);
    }
    if (refusal.status == 401) {
        res.set_header("WWW-Authenticate", "Bearer");
    }
    res.set_content(refusal.reason + "\n", "text/plain; charset=UTF-8");
}

// Every answer is marked no-cache. Only shared answers carry Access-Control-Allow-Origin: *, which
// lets pages from another origin read them.
void Deliver(const Answer& answer, httplib::Response& res) {
    res.status = answer.status;
    if (answer.shared) {
        res.set_header("Access-Control-Allow-Origin", "*");
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(answer.body, answer.contentType.c_str());
}

// Takes the answer by value so the cases can change it. kNotFound and both missing-minute kinds
// end alike here, since the rule has already matched, and kMoved sends no body.
void ApplyFault(const FaultRule& rule, Answer answer, const Answer& notFound,
                const std::atomic<bool>& stopping, httplib::Response& res) {
    switch (rule.kind) {
        case FaultKind::kNotFound:
        case FaultKind::kMissingMinute:
        case FaultKind::kMissingNewest:
            Deliver(notFound, res);
            return;
        case FaultKind::kServerError:
            res.status = 500;
            res.set_content(rule.body.empty() ? "Internal Server Error" : rule.body,
                            "text/plain; charset=UTF-8");
            return;
        case FaultKind::kInvalidJson:
            // Half of a document never closes all its brackets.
            answer.status = 200;
            answer.body =
                answer.body.size() < 2 ? "{" : answer.body.substr(0, answer.body.size() / 2);
            Deliver(answer, res);
            return;
        case FaultKind::kSlow: {
            // In small steps, so that a stop need not wait for the delay.
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(
                                   std::clamp(rule.milliseconds, 0, FaultPlan::kLongestDelayMs));
            while (!stopping.load() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            Deliver(answer, res);
            return;
        }
        case FaultKind::kMoved:
            res.status = 302;
            res.set_header("Location", rule.location);
            return;
        case FaultKind::kStaleQuote:  // the answer already carries the old time
            Deliver(answer, res);
            return;
        case FaultKind::kShiftJis:
            // The page's own meta charset, if any, stays: the header wins over it.
            answer.body = ShiftJisOf(answer.body);
            answer.contentType = "text/html; charset=Shift_JIS";
            Deliver(answer, res);
            return;
        case FaultKind::kCut: {
            res.status = answer.status;
            // The body moves into a shared_ptr that the provider lambda keeps alive after this
            // returns. The length given is the full size, so Content-Length promises the whole
            // body. The provider sends bytes only up to half (a 10-byte body sends 5) and returns
            // false; a body under 2 bytes sends nothing.
            auto body = std::make_shared<std::string>(std::move(answer.body));
            res.set_content_provider(body->size(), answer.contentType,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         const size_t half = body->size() / 2;
                                         if (offset < half) {
                                             sink.write(body->data() + offset, half - offset);
                                         }
                                         return false;  // drop the connection with the rest unsent
                                     });
            return;
        }
    }
}

QueryParams ToQuery(const httplib::Params& params) {
    return QueryParams(params.begin(), params.end());
}

}  // namespace

const std::string& NamedAddress(const ServerSettings& settings) {
    return settings.publicAddress.empty() ? settings.bindAddress : settings.publicAddress;
}

std::string PublicHost(const std::string& bindAddress) {
    if (bindAddress == "0.0.0.0" || bindAddress.empty()) {
        return "127.0.0.1";
    }
    if (bindAddress == "::") {
        return "[::1]";
    }
    if (bindAddress.find(':') != std::string::npos) {
        return "[" + bindAddress + "]";
    }
    return bindAddress;
}

FeedAddresses AddressesFor(const std::string& bindAddress, const std::array<int, 5>& ports) {
    const std::string host = "http://" + PublicHost(bindAddress) + ":";
    const auto at = [&](Role role) { return host + std::to_string(ports[RoleIndex(role)]); };
    return FeedAddresses{at(Role::kVendor), at(Role::kNews), at(Role::kMtGox), at(Role::kBtcChina),
                         at(Role::kCoinDesk)};
}

// The member settings are read through this-> because the parameter of the same name has been
// moved from by then. The options' plan goes into the switch, and a token is made only when fault
// control is on; otherwise controlToken stays empty.
FeedServer::FeedServer(ServerSettings settings, const PriceSource& prices, const FeedClock& clock)
    : settings(std::move(settings)),
      prices(prices),
      clock(clock),
      log(stderr, this->settings.requestLog) {
    faults.Set(this->settings.faults);
    if (this->settings.faultControl) {
        controlToken = NewToken();
    }
}

FeedServer::~FeedServer() {
    Stop();
}

// Built from bindAddress and boundPorts, so after Start it names the ports really bound (for port
// 0, the chosen one) rather than the public address the pages name.
std::string FeedServer::BaseAddress(Role role) const {
    const FeedAddresses at = AddressesFor(settings.bindAddress, boundPorts);
    switch (role) {
        case Role::kVendor:
            return at.vendor;
        case Role::kNews:
            return at.news;
        case Role::kMtGox:
            return at.mtgox;
        case Role::kBtcChina:
            return at.btcchina;
        case Role::kCoinDesk:
            return at.coindesk;
    }
    return {};
}

ControlAccess FeedServer::ControlFor(Role role) const {
    ControlAccess control;
    // Only the vendor server offers fault control, and only when it was asked for; the other roles
    // get open false with the same path and token.
    control.open = settings.faultControl && role == Role::kVendor;
    control.path = std::string(kControlPath);
    control.host = PublicHost(settings.bindAddress) + ":" + std::to_string(Port(role));
    control.token = controlToken;
    return control;
}

void FeedServer::Configure(Role role, ConnectionServer& server) {
    // Request bodies are capped at the default longestBody of ControlAccess.
    server.set_payload_max_length(ControlAccess{}.longestBody);
    // Without SO_REUSEPORT, which the library sets by default: with it a second
    // feed would share the port of one still running, and requests would land
    // on either of them at random instead of the start failing.
    // TCP_NODELAY, inherited by every accepted connection: headers and body go
    // out in two writes, and Nagle's algorithm would hold the body back until
    // the client's delayed acknowledgement, some 40 ms per request.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // Refusals come before any body is read: a body the feed does not want
    // costs it neither memory nor time.
    server.set_expect_100_continue_handler(
        [this, role](const httplib::Request& req, httplib::Response& res) {
            // Runs only for requests that send Expect: 100-continue; returning a status other than
            // 100 refuses them before their body is sent.
            const auto refusal =
                RefuseRequest(req.method, req.path, req.remote_addr, req.headers, ControlFor(role));
            if (refusal) {
                DeliverRefusal(*refusal, res);
                return refusal->status;
            }
            return 100;
        });
    server.set_pre_routing_handler(
        [this, role](const httplib::Request& req, httplib::Response& res) {
            // Timing and the idle notice come before the refusal check, so refused requests are
            // timed and count as activity too.
            requestStart = std::chrono::steady_clock::now();
            requestStarted = true;
            if (settings.idle != nullptr) {
                settings.idle->Heard();
            }
            // The same check as the 100-continue handler, this time for requests that sent no
            // Expect header; Handled ends the request with the refusal.
            if (const auto refusal = RefuseRequest(req.method, req.path, req.remote_addr,
                                                   req.headers, ControlFor(role))) {
                DeliverRefusal(*refusal, res);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_logger([this, role](const httplib::Request& req, const httplib::Response& res) {
        std::int64_t micros = 0;
        if (requestStarted) {
            micros = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - requestStart)
                         .count();
            requestStarted = false;
        }
        // A response built by a content provider (the kCut fault) has an empty body here, so the
        // size comes from Content-Length. That is the full length announced, even where less was
        // sent.
        std::size_t bytes = res.body.size();
        if (bytes == 0 && res.has_header("Content-Length")) {
            bytes = std::stoul(res.get_header_value("Content-Length"));
        }
        log.Write(RequestLogLine(RoleName(role), req.method, req.path, res.status, bytes, micros));
    });

    // Registered before the catch-all GET below, since routes are tried in the order they are
    // added and ".*" would otherwise take the control path.
    if (settings.faultControl && role == Role::kVendor) {
        const std::string path(kControlPath);
        // Who may come this far is settled before routing (RefuseRequest).
        server.Get(path, [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(faults.Get().Text(), "text/plain");
        });
        // PUT and POST both replace the whole plan. A plan that does not parse leaves the one in
        // force and answers 400 with the parser's message; on success the answer is the text of
        // the plan now in force.
        const auto replace = [this](const httplib::Request& req, httplib::Response& res) {
            std::string error;
            auto plan = FaultPlan::Parse(req.body, error);
            if (!plan) {
                res.status = 400;
                res.set_content(error + "\n", "text/plain");
                return;
            }
            faults.Set(std::move(*plan));
            res.set_content(faults.Get().Text(), "text/plain");
        };
        server.Put(path, replace);
        server.Post(path, replace);
        // Deleting sets an empty plan, so no request matches a fault.
        server.Delete(path, [this](const httplib::Request&, httplib::Response& res) {
            faults.Set(FaultPlan{});
            res.set_content("", "text/plain");
        });
    }

    server.Get(".*", [this, role](const httplib::Request& req, httplib::Response& res) {
        // LastMinute is passed so that missing-newest rules can count back from the newest minute.
        // A stale-quote rule's age becomes microseconds for Serve, 60 seconds giving 60000000.
        const auto rule = faults.Match(req.path, content->LastMinute());
        const std::int64_t quoteBehindMicros =
            rule && rule->kind == FaultKind::kStaleQuote ? rule->age * 1000000 : 0;
        // The real answer is built even for faults that replace it, since the slow, cut,
        // invalid-json, stale-quote and Shift_JIS faults all start from it.
        Answer answer = content->Serve(role, req.path, ToQuery(req.params), quoteBehindMicros);
        if (rule) {
            ApplyFault(*rule, std::move(answer), content->NotFound(), stopping, res);
            return;
        }
        Deliver(answer, res);
    });
}

bool FeedServer::Start(std::string& error) {
    // Stop runs first so that a second Start leaves no earlier threads or servers running, and
    // `stopping` is cleared for the new run.
    Stop();
    stopping.store(false);
    try {
        assets.emplace(AssetStore::Load(settings.folders));
    } catch (const std::exception& e) {
        error = std::string("web files: ") + e.what();
        return false;
    }
    for (const Role role : kRoles) {
        ConnectionLimits limits;
        limits.concurrentRequests = std::max(1, settings.threads);
        auto server = std::make_unique<ConnectionServer>(limits, [this, role](int status) {
            log.Write(RequestLogLine(RoleName(role), "-", "-", status, 0, 0));
        });
        Configure(role, *server);
        const int wanted = settings.ports[RoleIndex(role)];
        int port = wanted;
        // A handed socket (non-negative) is adopted instead of binding. Otherwise port 0 takes any
        // free port, and any other number is bound as given. A result of 0 or less means failure,
        // and the servers already bound are dropped.
        if (const int handed = settings.handedSockets[RoleIndex(role)]; handed >= 0) {
            port = server->Adopt(handed);
        } else if (wanted == 0) {
            port = server->bind_to_any_port(settings.bindAddress);
        } else if (!server->bind_to_port(settings.bindAddress, wanted)) {
            port = -1;
        }
        if (port <= 0) {
            error = "cannot listen on " + settings.bindAddress + " port " + std::to_string(wanted) +
                    " for the " + std::string(RoleName(role)) + " service";
            servers.clear();
            return false;
        }
        server->WidenAcceptQueue();
        boundPorts[RoleIndex(role)] = port;
        servers.push_back(std::move(server));
    }
    // Content is built only now, once every port is known, since the pages name the services
    // through NamedAddress and the bound ports.
    ContentSettings contentSettings;
    contentSettings.addresses = AddressesFor(NamedAddress(settings), boundPorts);
    contentSettings.seed = settings.seed;
    contentSettings.newestVersion = settings.newestVersion;
    // startedAt is in seconds; the clock gives microseconds.
    contentSettings.startedAt = clock.NowMicros() / 1000000;
    contentSettings.news = settings.news;
    try {
        content = std::make_unique<FeedContent>(std::move(contentSettings), prices, clock, *assets);
    } catch (const std::exception& e) {
        error = std::string("pages: ") + e.what();
        servers.clear();
        return false;
    }
    // One flag per server, set when its Listen returns, so Stop does not wait on a loop that has
    // already ended.
    finished = std::make_unique<std::atomic<bool>[]>(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        threads.emplace_back([s = servers[i].get(), done = &finished[i]] {
            s->Listen();
            done->store(true);
        });
    }
    return true;
}

void FeedServer::Stop() {
    stopping.store(true);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        // A stop that comes before the loop has begun would be lost: wait for it.
        while (!servers[i]->Serving() && !finished[i].load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        servers[i]->Shutdown();
    }
    // Threads are joined before the servers are cleared, since each thread uses its server until
    // Listen returns.
    for (auto& thread : threads) {
        thread.join();
    }
    threads.clear();
    servers.clear();
}

}  // namespace pricelet::feed
