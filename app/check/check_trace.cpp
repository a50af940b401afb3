#include "app/check/check_trace.h"

#include <errno.h>
#include <string.h>

#include "app/command_line.h"
#include "app/output_file.h"
#include "particles/particle_states.h"
#include "sets/findings.h"
#include "sets/utf8_path.h"
#include "shaders/shader_set.h"

std::string ParseParticleList(const char* text, std::vector<int>* particles)
{
    std::string list = text;
    std::vector<bool> asked(PARTICLE_COUNT, false);
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int particle = 0;
        std::string problem = ParseWholeNumber("I", item.c_str(), 0, PARTICLE_COUNT - 1, &particle);
        if (!problem.empty())
            return "--trace: " + problem;
        if (asked[particle])
            return "--trace: particle " + item + " is asked twice; name each once";
        asked[particle] = true;
        particles->push_back(particle);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return "";
}

std::string OpenTraceCsv(CheckTrace* trace)
{
    std::string device = DeviceNamed(trace->csv_path);
    if (!device.empty())
        return "--csv: " + trace->csv_path + " is the device " + device + ", not a file";
    // Only over a file a user means to have replaced: a device or a FIFO is refused before it is opened
    std::string target;
    std::string why = WhyOutputRefused(trace->csv_path, &target);
    if (!why.empty())
        return "--csv: " + trace->csv_path + " cannot be written: " + why;
    trace->csv = fopen(target.c_str(), "w");
    if (trace->csv == NULL)
        return "--csv: " + trace->csv_path + " cannot be written (" + strerror(errno) + ")";
    // The bits beside the decimals: NaNs told apart, and nothing lost to printing
    fprintf(trace->csv, "frame,particle,stream,x,y,z,w,x_bits,y_bits,z_bits,w_bits\n");
    return "";
}

void WriteTraceRows(CheckTrace* trace, int frame, int set)
{
    if (trace->csv == NULL)
        return;
    for (int particle : trace->particles) {
        uint32_t streams[STREAM_COUNT][4];
        // No row of a particle past the last, whatever let its index through
        if (!ReadParticle(set, particle, streams))
            continue;
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            const uint32_t* bits = streams[stream];
            fprintf(trace->csv, "%d,%d,%s,%s,%s,%s,%s,%08x,%08x,%08x,%08x\n", frame, particle, CAPTURE_NAMES[stream],
                    FloatText(bits[0]).c_str(), FloatText(bits[1]).c_str(), FloatText(bits[2]).c_str(),
                    FloatText(bits[3]).c_str(), bits[0], bits[1], bits[2], bits[3]);
        }
    }
    // A run that ends early (a frame that never returns, a signal) keeps the frames written
    if (fflush(trace->csv) != 0)
        trace->cut_short = true;
}

std::string CloseTraceCsv(CheckTrace* trace)
{
    if (trace->csv == NULL)
        return "";
    bool whole = !trace->cut_short && !ferror(trace->csv);
    whole = fclose(trace->csv) == 0 && whole;
    trace->csv = NULL;
    return whole ? "" : "--csv: " + trace->csv_path + ": the rows could not be written whole";
}
