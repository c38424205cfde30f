#pragma once
// A report's pages written out: to a PDF file, or straight to a printer queue without a dialog.
// Both draw the pages one at a time, so memory does not grow with the report.

#include "reports/report.h"

#include <QString>

namespace reports {

// The output name that stands for standard output.
inline constexpr char standard_output[] = "-";

// Counts the pages, then writes them to `path` through a temporary file that replaces `path`
// only when complete; "-" writes them to standard output. A path that is not a regular file
// (a device, a pipe) is refused. False with a reason (also when `progress` cancelled).
bool write_pdf(Report& report, const QString& path, QString* error, const Progress& progress = {});

// The same pages onto any paint device that pages with `next_page` (a QPrinter from a dialog).
bool render_pages(Report& report, QPainter& painter, const std::function<bool()>& next_page,
                  QString* error, const Progress& progress = {});

// Whether the print system knows a queue of this name (empty: whether it has a default queue).
bool printer_available(const QString& printer);

// Sends the report to the queue `printer` (empty: the default queue) as one complete job: the
// PDF is written first and handed over whole, so a printer that is gone gets nothing. Returns
// the job number, or 0 with a reason.
int print_to_queue(Report& report, const QString& printer, QString* error,
                   const Progress& progress = {});

// print_to_queue under the error hook: a missing printer or a refused job is reported as the
// printer not being ready, and Retry tries again. True when the job was accepted.
bool print_report(Report& report, const QString& printer, const Progress& progress = {});

} // namespace reports
