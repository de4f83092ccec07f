// The page's calibration requests (sweeper.h, calibration_bench.h):
//
//   POST /api/calibration/measure   form field standard=thru|open|short|load:
//                                   the next whole sweep is stored as it
//   POST /api/calibration/apply     the calibration corrects every sweep
//   POST /api/calibration/remove    sweeps are no longer corrected
//   POST /api/calibration/clear     the standards measured are dropped
//   POST /api/calibration/save      written to the file given at start
//   POST /api/upload/calibration    a calibration file as the body (text/plain,
//                                   4 MiB at most), read by the layer's reader
//   GET  /api/calibration.cal       the calibration file
//
// Each POST answers the status (JSON), or 400/409 with the reason in
// words; the server's token and Host rules hold for all of them.
#ifndef OSTREL_LIVE_CALIBRATION_ROUTES_H
#define OSTREL_LIVE_CALIBRATION_ROUTES_H

namespace httplib {
class Server;
}

namespace live {

class Sweeper;

void add_calibration_routes(httplib::Server& server, Sweeper& sweeper);

}  // namespace live

#endif
