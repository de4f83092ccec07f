#include "live_server.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "access.h"
#include "calibration_routes.h"
#include "measure/calibration/kit_file.h"
#include "measure/formats/reference_file.h"
#include "measure/numbers/number_text.h"
#include "connections.h"
#include "json_text.h"
#include "marker_form.h"
#include "page_files.h"
#include "time_domain_json.h"
#include "settings_form.h"

namespace live {
namespace {

// How late a point may reach a page, at most, beyond the network: the
// stream hands each page what came in batches this far apart.
constexpr auto kStreamWait = std::chrono::milliseconds(20);
// A comment line on an idle stream every 10 s, so that a page that went
// away is noticed and its connection closed.
constexpr int kIdleWaitsBeforeKeepAlive = 500;

void answer(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

bool changes_something(const httplib::Request& request) {
    return request.method != "GET" && request.method != "HEAD";
}

ConnectionLimits with_workers(ConnectionLimits limits, const ServerConfig& config) {
    limits.workers = config.maxStreams + 8;
    limits.request.uploadBody = config.maxUpload;
    limits.request.uploadToken = config.token;
    return limits;
}

// Why an address cannot be listened on, from what bind() left in errno.
std::string bind_failure() {
#ifdef _WIN32
    const int error = WSAGetLastError();
    if (error == WSAEADDRINUSE) return "the port is in use (is another ostrel-live serving there?)";
    if (error == WSAEADDRNOTAVAIL) return "it is not an address of this machine";
#else
    const int error = errno;
    if (error == EADDRINUSE) return "the port is in use (is another ostrel-live serving there?)";
    if (error == EADDRNOTAVAIL) return "it is not an address of this machine";
#endif
    return "the port is in use, or the address is not one of this machine";
}

}  // namespace

LiveServer::LiveServer(const ServerConfig& config, Sweeper& sweeper, StreamHub& hub)
    : config_(config),
      sweeper_(sweeper),
      hub_(hub),
      server_(std::make_unique<GuardedServer>(with_workers(config.limits, config))) {
    const ConnectionLimits& limits = config_.limits;
    // What cpp-httplib says of its own limits: the connections enforce
    // them (and more) before it reads a byte, so these are only told.
    server_->set_payload_max_length(std::max(limits.request.body, config_.maxUpload));
    server_->set_keep_alive_max_count(limits.requestsPerConnection);
    server_->set_keep_alive_timeout(
        std::max<std::time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits.idleTime).count()));
    server_->set_tcp_nodelay(true);
    // A refusal of cpp-httplib's own (an unknown method, a bad range) says
    // why in words too.
    server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;
        switch (response.status) {
            case 400: answer(response, 400, "this is not a request the live view understands"); break;
            case 404: answer(response, 404, "no such page"); break;
            case 416: answer(response, 416, "the range asked for lies outside the file"); break;
            default: answer(response, response.status, status_phrase(response.status)); break;
        }
    });
    add_routes();
}

LiveServer::~LiveServer() { stop(); }

void LiveServer::add_routes() {
    // Every request is whole in memory by now (connections.h): one refused
    // here, body unread, leaves nothing of it on the connection.
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return refused(request, response) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });

    server_->Get("/api/stream", [this](const httplib::Request& request, httplib::Response& response) {
        // Another site's page can open this address (in a frame, say) but
        // cannot know the token: without it, it is refused before it takes
        // a place, so that it cannot crowd out the page's own stream.
        if (!token_matches(config_.token, request.get_param_value("token"))) {
            answer(response, 403, "the stream needs the token of the address ostrel-live printed");
            return;
        }
        if (streams_.fetch_add(1) >= config_.maxStreams) {
            streams_.fetch_sub(1);
            answer(response, 503, "too many pages are watching already");
            return;
        }
        const StreamHub::ClientId client = hub_.connect();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, client, idle = 0](std::size_t, httplib::DataSink& sink) mutable {
                std::string text;
                if (!hub_.take(client, kStreamWait, &text)) {
                    sink.done();
                    return true;
                }
                if (text.empty()) {
                    if (++idle < kIdleWaitsBeforeKeepAlive) return true;
                    text = ": still here\n\n";
                }
                idle = 0;
                return sink.write(text.data(), text.size());
            },
            [this, client](bool) {
                hub_.disconnect(client);
                streams_.fetch_sub(1);
            });
    });

    server_->Get("/api/status", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(sweeper_.status_json(), "application/json");
    });

    server_->Get("/api/sweep.csv", [this](const httplib::Request&, httplib::Response& response) {
        CompleteSweep sweep;
        if (!sweeper_.last_complete(&sweep)) {
            answer(response, 503, "no sweep is complete yet");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("Content-Disposition", "attachment; filename=\"sweep.csv\"");
        response.set_content(sweep.csv, "text/csv");
    });

    // The markers of the last complete sweep, as the sweep tool writes them.
    server_->Get("/api/markers.txt", [this](const httplib::Request&, httplib::Response& response) {
        CompleteSweep sweep;
        std::string text, why;
        if (!sweeper_.last_complete(&sweep)) {
            answer(response, 503, "no sweep is complete yet");
            return;
        }
        if (!sweep.sweep.markers_text(&text, &why)) {
            answer(response, 409, why);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("Content-Disposition", "attachment; filename=\"markers.txt\"");
        response.set_content(text, "text/plain; charset=utf-8");
    });

    // The last sweep's time-domain view (time_domain_json.h).
    server_->Get("/api/timedomain", [this](const httplib::Request& request, httplib::Response& response) {
        TimeDomainRequest wanted;
        std::string why;
        std::multimap<std::string, std::string> params(request.params.begin(), request.params.end());
        if (!time_domain_request(params, sweeper_.settings(), &wanted, &why)) {
            answer(response, 400, why);
            return;
        }
        CompleteSweep sweep;
        if (!sweeper_.last_complete(&sweep)) {
            answer(response, 503, "no sweep is complete yet");
            return;
        }
        std::string json;
        if (!time_domain_json(sweep.sweep, sweep.number, wanted, &json, &why)) {
            answer(response, 409, why);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(json, "application/json");
    });

    // The Touchstone file: .s2p of a transmission sweep, .s1p of a
    // reflection sweep (the other name says which one there is).
    server_->Get(R"(/api/sweep\.s[12]p)", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string wanted = std::string("/api/sweep") + measure::touchstone_extension(sweeper_.reflection());
        if (request.path != wanted) {
            answer(response, 404, "this is a " + std::string(sweeper_.reflection() ? "reflection" : "transmission") +
                                      " sweep: its Touchstone file is " + wanted);
            return;
        }
        measure::TouchstoneFormat format = measure::TouchstoneFormat::Db;
        if (request.has_param("format") &&
            !measure::touchstone_format_from_name(request.get_param_value("format"), &format)) {
            answer(response, 400, "format: db, ma or ri");
            return;
        }
        std::string text, refusal;
        if (!sweeper_.last_touchstone(format, &text, &refusal)) {
            answer(response, 503, "no sweep is complete yet");
            return;
        }
        if (!refusal.empty()) {
            answer(response, 409, refusal);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + wanted.substr(5) + "\"");
        response.set_content(text, "text/plain; charset=utf-8");
    });

    server_->Post("/api/settings", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.body.empty()) {
            answer(response, 400,
                   "no setting was given: the settings come as form fields (start, stop, points, spacing, "
                   "averages, electrical_delay_ns, port_extension_ns, port_extension_loss_db, z0) in the body");
            return;
        }
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
            answer(response, 400, "settings come as form fields (application/x-www-form-urlencoded)");
            return;
        }
        std::multimap<std::string, std::string> fields;
        common::Options next;
        std::string why;
        const std::shared_ptr<const measure::Calibration> calibration = sweeper_.calibration();
        if (!parse_form_fields(request.body, &fields, &why) ||
            !apply_settings_form(fields, sweeper_.settings(), calibration.get(), &next, &why)) {
            answer(response, 400, why);
            return;
        }
        sweeper_.change_settings(next);
        response.set_content(sweeper_.status_json(), "application/json");
    });

    // A calibration kit for the reflection standards: the kit file's text
    // as the body (empty: none), read by the layer's kit reader.
    server_->Post("/api/kit", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.body.size() > measure::kMaximumKitFileBytes) {
            answer(response, 413, "a kit file is at most " + std::to_string(measure::kMaximumKitFileBytes) + " bytes");
            return;
        }
        common::Options next;
        std::string why;
        const std::shared_ptr<const measure::Calibration> calibration = sweeper_.calibration();
        if (!apply_kit_text(request.body, sweeper_.settings(), calibration.get(), &next, &why)) {
            answer(response, 400, why);
            return;
        }
        sweeper_.change_settings(next);
        response.set_content(sweeper_.status_json(), "application/json");
    });

    // The readouts of markers the page asks for, read by the layer off the
    // last complete sweep (marker_form.h); a POST, so that it needs the
    // token like every request that is not a plain page.
    server_->Post("/api/markers", [this](const httplib::Request& request, httplib::Response& response) {
        if (!request.body.empty() &&
            request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
            answer(response, 400, "markers are asked for as form fields (application/x-www-form-urlencoded)");
            return;
        }
        std::multimap<std::string, std::string> fields;
        CompleteSweep sweep;
        std::string why;
        if (!parse_form_fields(request.body, &fields, &why)) {
            answer(response, 400, why);
            return;
        }
        if (!sweeper_.last_complete(&sweep)) {
            answer(response, 503, "no sweep is complete yet");
            return;
        }
        measure::MarkerRequest asked;
        std::string json, text;
        if (!marker_request_from_form(fields, sweep.sweep.reflection(), &asked, &why)) {
            answer(response, 400, why);
            return;
        }
        if (!sweep.sweep.markers_json(asked, &json, &why) || !sweep.sweep.markers_text(asked, &text, &why)) {
            answer(response, 409, why);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content("{\"sweep\":" + std::to_string(sweep.number) + ",\"markers\":" + json +
                                 ",\"text\":" + json_string(text) + "}",
                             "application/json");
    });

    add_trace_routes();

    for (const bool held : {true, false}) {
        server_->Post(held ? "/api/hold" : "/api/run",
                      [this, held](const httplib::Request&, httplib::Response& response) {
                          sweeper_.hold(held);
                          response.set_content(sweeper_.status_json(), "application/json");
                      });
    }

    add_calibration_routes(*server_, sweeper_);

    // Everything else: a page file by its exact name, or 404. The request's
    // path is only ever compared with the fixed list, never opened.
    server_->Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        const PageFile* file = find_page_file(request.path);
        if (file == nullptr) {
            answer(response, 404, "no such page");
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        response.set_content(reinterpret_cast<const char*>(file->data), file->size, file->contentType);
    });
}

void LiveServer::add_trace_routes() {
    // The reference: the last complete sweep stored as one, or a file sent
    // as the body (its kind by ?name=FILE.s1p, .s2p or .csv), read by the
    // layer's readers only; bounded by the upload limit of the framing.
    server_->Post("/api/reference/store", [this](const httplib::Request&, httplib::Response& response) {
        std::string why;
        if (!sweeper_.store_last_as_reference(&why)) {
            answer(response, 409, why);
            return;
        }
        response.set_content(sweeper_.status_json(), "application/json");
    });
    server_->Post("/api/reference", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("name");
        if (name.empty() || name.size() > 200) {
            answer(response, 400, "name the file: /api/reference?name=FILE.s1p, .s2p or .csv");
            return;
        }
        measure::ReferenceTrace reference;
        std::string why;
        if (!measure::reference_from_text(name, request.body, sweeper_.reflection(), &reference, &why)) {
            answer(response, 400, why);
            return;
        }
        if (!sweeper_.set_reference(reference, &why)) {
            answer(response, 409, reference.name + ": " + why);
            return;
        }
        response.set_content(sweeper_.status_json(), "application/json");
    });
    server_->Delete("/api/reference", [this](const httplib::Request&, httplib::Response& response) {
        sweeper_.clear_reference();
        response.set_content(sweeper_.status_json(), "application/json");
    });
    server_->Get("/api/reference", [this](const httplib::Request&, httplib::Response& response) {
        std::string json;
        if (!sweeper_.reference_json(&json)) {
            answer(response, 404, "there is no reference");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(json, "application/json");
    });
    // The maths and the smoothing, as form fields: math (none,
    // data/reference or data-reference) and smooth (% of the span; 0 off).
    server_->Post("/api/trace", [this](const httplib::Request& request, httplib::Response& response) {
        std::multimap<std::string, std::string> fields;
        std::string why;
        if (!parse_form_fields(request.body, &fields, &why)) {
            answer(response, 400, why);
            return;
        }
        const common::Options now = sweeper_.settings();
        measure::TraceMath math = now.math;
        double smooth = now.smoothPercent;
        for (const auto& [field, value] : fields) {
            if (field == "math") {
                if (value == "none") {
                    math = measure::TraceMath::None;
                } else if (!measure::trace_math_from_name(value, &math)) {
                    answer(response, 400, "math: none, data/reference or data-reference");
                    return;
                }
            } else if (field == "smooth") {
                if (!measure::parse_real(value, &smooth, &why)) {
                    answer(response, 400, "smooth: '" + value.substr(0, 40) + "' " + why);
                    return;
                }
            } else {
                answer(response, 400, "unknown field '" + field.substr(0, 40) + "' (math, smooth)");
                return;
            }
        }
        if (!sweeper_.set_trace_options(math, smooth, &why)) {
            answer(response, 400, why);
            return;
        }
        response.set_content(sweeper_.status_json(), "application/json");
    });
}

bool LiveServer::refused(const httplib::Request& request, httplib::Response& response) const {
    if (!hosts_.allows(request.get_header_value("Host"), port_)) {
        answer(response, 403,
               loopback_ ? "this server answers only to its own address (Host 127.0.0.1:" + std::to_string(port_) +
                               ", localhost:" + std::to_string(port_) + " or [::1]:" + std::to_string(port_) + ")"
                         : "this server answers only to its own addresses and to the names given with "
                           "--allow-host");
        return true;
    }
    if (changes_something(request) &&
        !token_matches(config_.token, request.get_header_value("X-Ostrel-Token"))) {
        answer(response, 403, "a change needs the token of the address ostrel-live printed");
        return true;
    }
    return false;
}

bool LiveServer::start(std::string* why) {
    // localhost is the IPv4 loopback address: one address, so that a second
    // server on the same port is refused rather than bound to the other.
    std::string address = config_.address;
    if (canonical_host_name(address) == "localhost") address = "127.0.0.1";
    address = address.size() > 2 && address.front() == '[' && address.back() == ']'
                  ? address.substr(1, address.size() - 2)
                  : address;
    errno = 0;
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(address);
    } else if (server_->bind_to_port(address, config_.port)) {
        port_ = config_.port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) {
        *why = "cannot listen on " + config_.address + " port " + std::to_string(config_.port) + ": " +
               bind_failure();
        return false;
    }
    bound_ = server_->bound_address();
    loopback_ = is_loopback_address(bound_);
    hosts_ = HostRule(config_.address, config_.allowedHosts,
                      loopback_ ? std::vector<std::string>{} : machine_addresses());
    server_->connections().start();
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listening_ = false;
    });
    // stop() ends only a server that is running: a stop that came before
    // the thread got going would leave it waiting in accept for ever.
    while (listening_ && !server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LiveServer::stop() {
    hub_.close();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    if (server_) server_->connections().stop();
}

}  // namespace live
