/*
 * Translates HTTP requests about the calibration into calls on the Sweeper and its results into
 * answers. The handlers keep no state: each checks its input where it has any, makes one call that
 * does the work, then sends the sweeper's status or a plain-text refusal. Malformed input gets
 * 400, and a well-formed request that the sweeper turns down gets 409.
 */
#include "calibration_routes.h"

#include <httplib.h>

#include <map>
#include <string>

#include "settings_form.h"
#include "sweeper.h"

namespace live {
namespace {

void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content(why + "\n", "text/plain; charset=utf-8");
}

void answer_status(httplib::Response& response, const Sweeper& sweeper) {
    response.set_content(sweeper.status_json(), "application/json");
}

}  // namespace

// The handlers hold `sweeper` by reference, so it must outlive the server's use of them.
void add_calibration_routes(httplib::Server& server, Sweeper& sweeper) {
    server.Post("/api/calibration/measure", [&sweeper](const httplib::Request& request, httplib::Response& response) {
        std::multimap<std::string, std::string> fields;
        std::string why;
        if (!parse_form_fields(request.body, &fields, &why)) {
            refuse(response, 400, why);
            return;
        }
        const auto standard = fields.find("standard");
        // The fields are a multimap, so the size test also turns down a `standard` given twice,
        // not only fields of other names.
        if (fields.size() != 1 || standard == fields.end()) {
            refuse(response, 400, "name the standard to measure: the form field standard, and no other");
            return;
        }
        if (!sweeper.measure_standard(standard->second, &why)) {
            refuse(response, 409, why);
            return;
        }
        // Reached once the sweeper has accepted the request; the measuring itself waits for a
        // sweep, so this status need not show the standard yet.
        answer_status(response, sweeper);
    });
    server.Post("/api/calibration/apply", [&sweeper](const httplib::Request&, httplib::Response& response) {
        std::string why;
        if (!sweeper.apply_calibration(&why)) {
            refuse(response, 409, "the calibration was not applied: " + why);
            return;
        }
        answer_status(response, sweeper);
    });
    server.Post("/api/calibration/remove", [&sweeper](const httplib::Request&, httplib::Response& response) {
        // This call reports no failure, so the answer is the status in any case.
        sweeper.remove_calibration();
        answer_status(response, sweeper);
    });
    server.Post("/api/calibration/clear", [&sweeper](const httplib::Request&, httplib::Response& response) {
        sweeper.clear_calibration();
        answer_status(response, sweeper);
    });
    server.Post("/api/calibration/save", [&sweeper](const httplib::Request&, httplib::Response& response) {
        std::string why;
        if (!sweeper.save_calibration(&why)) {
            refuse(response, 409, "the calibration was not saved: " + why);
            return;
        }
        answer_status(response, sweeper);
    });
    server.Post("/api/upload/calibration", [&sweeper](const httplib::Request& request, httplib::Response& response) {
        // Tested before the parser sees the body, so that a missing file gets its own message.
        if (request.body.empty()) {
            refuse(response, 400, "no file was sent: the calibration file is the body");
            return;
        }
        // A body of exactly 4194304 bytes still passes; one byte more gets 413.
        if (request.body.size() > kMaxCalibrationUpload) {
            refuse(response, 413, "the file is larger than " + std::to_string(kMaxCalibrationUpload) + " bytes");
            return;
        }
        std::string why;
        if (!sweeper.load_calibration(request.body, &why)) {
            refuse(response, 400, "this is not a calibration file: " + why);
            return;
        }
        answer_status(response, sweeper);
    });
    server.Get("/api/calibration.cal", [&sweeper](const httplib::Request&, httplib::Response& response) {
        std::string text;
        if (!sweeper.calibration_file(&text)) {
            refuse(response, 404, "no standard is measured yet");
            return;
        }
        // The text changes with each standard measured, so a stored copy could be out of date.
        response.set_header("Cache-Control", "no-store");
        // Makes a browser save the text under this name and not show it in place of the page.
        response.set_header("Content-Disposition", "attachment; filename=\"ostrel.cal\"");
        response.set_content(text, "text/plain; charset=utf-8");
    });
}

}  // namespace live
