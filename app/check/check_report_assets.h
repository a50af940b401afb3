// What the HTML report inlines, built into the checker from app/check/report/ and
// third_party/uplot/, so that the page needs no network and the program no files.
#pragma once

extern const char REPORT_UPLOT_JS[];
extern const char REPORT_UPLOT_CSS[];
extern const char REPORT_UPLOT_LICENSE[];
extern const char REPORT_PAGE_JS[];
extern const char REPORT_PAGE_CSS[];
