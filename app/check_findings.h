// zuna-check's findings and summary, printed in the form compilers use
// (FILE:LINE:COL: SEVERITY: text) or as one JSON object.
#pragma once

#include <string>
#include <vector>

const int NO_LINE = 0;

struct Finding {
    std::string file;
    int line = NO_LINE;
    // Zero where the driver gives no column
    int column = NO_LINE;
    // "error" or "warning"
    std::string severity;
    std::string text;
};

struct NonFiniteStream {
    std::string stream;
    int first_frame = 0;
    int particles_then = 0;
    int particles_at_end = 0;
};

// What the summary reports, filled as the check goes.
struct CheckSummary {
    std::string dir;
    std::string renderer;
    std::string gl_version;
    std::string glsl_version;
    int frames_asked = 0;
    int frames_run = 0;
    bool ctrl_linked = false;
    bool render_linked = false;
    std::vector<std::string> captures;
    bool has_geometry = false;
    std::string geometry_in;
    std::string geometry_out;
    int max_vertices = 0;
    // Empty when the frames ran; else why they did not
    std::string dynamics_skipped;
    double never_moved_share = 0;
    bool update_changed = false;
    std::vector<NonFiniteStream> non_finite;
    std::vector<unsigned> primitives;
    int picture_frame = 0;
    double lit_share = 0;
    // Negative when there was no frame before the last to compare with
    double changed_share = -1;
};

extern std::vector<Finding> findings;

void AddFinding(const std::string& file, int line, int column, const char* severity, const std::string& text);
int ErrorCount();
int WarningCount();

// 1234567 as "1,234,567"
std::string Grouped(long long count);
// One finding as a line, without its line break
std::string FindingLine(const Finding& finding);
void PrintText(const CheckSummary& summary);
void PrintJson(const CheckSummary& summary);
