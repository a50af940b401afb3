/*
 * Counts what a draw sends through the GL pipeline and, separately, measures the area of the
 * pixels it writes. The queries are made once, begun and ended around a draw, polled until ready,
 * read, and finally deleted. The statistics flag set at creation decides which of them are begun,
 * polled and read, so it must not change in between. The pixel path redraws in black on white,
 * then reduces that picture to a count and two spreads.
 */
#include "sets/draw_counts.h"

#include <math.h>

#include "gl/back_buffer.h"
#include "particles/particle_passes.h"

void StartDrawQueries(DrawQueries* queries)
{
    queries->statistics = HasGlExtension("GL_ARB_pipeline_statistics_query");
    // All five names are generated even without pipeline statistics, so EndDrawQueries can delete
    // them without checking the flag.
    GLuint* names[] = {&queries->primitives, &queries->samples, &queries->clipping_in, &queries->clipping_out,
                       &queries->fragments};
    for (GLuint* name : names)
        glGenQueries(1, name);
}

void EndDrawQueries(const DrawQueries& queries)
{
    GLuint names[] = {queries.primitives, queries.samples, queries.clipping_in, queries.clipping_out,
                      queries.fragments};
    glDeleteQueries((GLsizei)(sizeof(names) / sizeof(names[0])), names);
}

static void DrawQueriesAt(const DrawQueries& queries, bool begin)
{
    struct Counted {
        GLenum target;
        GLuint name;
        bool offered;
    } counted[] = {
        {GL_PRIMITIVES_GENERATED, queries.primitives, true},
        {GL_SAMPLES_PASSED, queries.samples, true},
        {GL_CLIPPING_INPUT_PRIMITIVES_ARB, queries.clipping_in, queries.statistics},
        {GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, queries.clipping_out, queries.statistics},
        {GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries.fragments, queries.statistics},
    };
    for (const Counted& query : counted) {
        // A target the driver does not know would raise a GL error; skipping it on both begin and
        // end keeps the pairs matched.
        if (!query.offered)
            continue;
        if (begin)
            glBeginQuery(query.target, query.name);
        else
            glEndQuery(query.target);
    }
}

void BeginDrawCounts(const DrawQueries& queries)
{
    DrawQueriesAt(queries, true);
}

void EndDrawCounts(const DrawQueries& queries)
{
    DrawQueriesAt(queries, false);
}

bool DrawCountsReady(const DrawQueries& queries)
{
    GLuint available = GL_FALSE;
    // Asks about the query that DrawQueriesAt ended last: fragments with statistics, samples
    // without.
    glGetQueryObjectuiv(queries.statistics ? queries.fragments : queries.samples, GL_QUERY_RESULT_AVAILABLE,
                        &available);
    return available == GL_TRUE;
}

DrawCounts ReadDrawCounts(const DrawQueries& queries)
{
    DrawCounts counts;
    // GL_QUERY_RESULT blocks until the result exists, so reading before DrawCountsReady says yes
    // stalls the caller.
    glGetQueryObjectuiv(queries.primitives, GL_QUERY_RESULT, &counts.primitives);
    glGetQueryObjectuiv(queries.samples, GL_QUERY_RESULT, &counts.samples_passed);
    counts.statistics = queries.statistics;
    if (queries.statistics) {
        glGetQueryObjectuiv(queries.clipping_in, GL_QUERY_RESULT, &counts.clipping_in);
        glGetQueryObjectuiv(queries.clipping_out, GL_QUERY_RESULT, &counts.clipping_out);
        glGetQueryObjectuiv(queries.fragments, GL_QUERY_RESULT, &counts.fragments);
    }
    return counts;
}

void DrawWrittenPixels(GLuint program, int set, std::vector<unsigned char>* picture)
{
    glViewport(0, 0, window_width, window_height);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Blending with both factors zero writes black wherever a fragment is written
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    RunDrawPass(program, set);
    glDisable(GL_BLEND);
    // One and zero are GL's default blend factors.
    glBlendFunc(GL_ONE, GL_ZERO);
    picture->resize(BACK_BUFFER_RGB_BYTES);
    ReadBackBufferRgb(picture->data());
    ClearFrame();
}

PixelSpread WrittenPixels(const std::vector<unsigned char>& written_picture)
{
    PixelSpread spread;
    double sum_x = 0, sum_y = 0, xx = 0, yy = 0, xy = 0;
    for (size_t at = 0; at + 3 <= written_picture.size(); at += 3) {
        const unsigned char* pixel = &written_picture[at];
        if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255)
            continue;
        // With a window 640 wide, byte 1926 is pixel 642, so x is 2 and y is 1.
        double x = (double)((at / 3) % window_width), y = (double)((at / 3) / window_width);
        spread.pixels++;
        sum_x += x;
        sum_y += y;
        xx += x * x;
        yy += y * y;
        xy += x * y;
    }
    if (spread.pixels == 0)
        return spread;
    double n = (double)spread.pixels;
    double a = xx / n - sum_x / n * sum_x / n, c = yy / n - sum_y / n * sum_y / n, b = xy / n - sum_x / n * sum_y / n;
    // Eigenvalues of the covariance matrix, middle plus and minus half: pixels (0,0) and (2,2)
    // give a = b = c = 1, hence 2 and 0.
    double middle = (a + c) / 2, half = sqrt((a - c) * (a - c) / 4 + b * b);
    spread.major = sqrt(middle + half > 0 ? middle + half : 0);
    // For pixels in a line, rounding can push this just below zero, where sqrt would return NaN.
    spread.minor = sqrt(middle - half > 0 ? middle - half : 0);
    return spread;
}
