#include "sets/draw_counts.h"

void StartDrawQueries(DrawQueries* queries)
{
    queries->statistics = HasGlExtension("GL_ARB_pipeline_statistics_query");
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
    glGetQueryObjectuiv(queries.statistics ? queries.fragments : queries.samples, GL_QUERY_RESULT_AVAILABLE,
                        &available);
    return available == GL_TRUE;
}

DrawCounts ReadDrawCounts(const DrawQueries& queries)
{
    DrawCounts counts;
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
