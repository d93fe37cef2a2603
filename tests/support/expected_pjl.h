// The PJL pieces of a plain job as the printer must receive them, written out here byte for
// byte (not taken from the writer's words), for the tests that compare whole streams.
#pragma once

#include <string>
#include <string_view>

namespace tarn5::testing {

inline const std::string kColourJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
// A monochrome job of a plain job's settings, PaperType 1.
inline const std::string kMonoJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL\r\n@PJL DEFAULT TIMEOUT = 0\r\n"
    "@PJL SET DENSITY = 3\r\n@PJL SET ECONOMODE = OFF\r\n@PJL SET RET = OFF\r\n"
    "@PJL SET JAMRECOVERY = OFF\r\n@PJL SET REPRINT = OFF\r\n@PJL SET ALTITUDE = LOW\r\n"
    "@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
inline const std::string kSecondPassHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n"
    "$PJL MANUAL DUPLEX\r\n";
inline const std::string kA4PageHeader =
    "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n";
inline const std::string kPageEnd = "$PJL PRINT 4\r\n";
inline const std::string kTrailer =
    "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n";

// "CMYK K" ... "CMYK Y" or "MONO K".
inline std::string PlaneLine(std::string_view which) {
  return "$PJL COLOR " + std::string(which) + "\r\n$PJL BITMAP START\r\n";
}

}  // namespace tarn5::testing
