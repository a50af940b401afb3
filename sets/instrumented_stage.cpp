#include "sets/instrumented_stage.h"

// Until the front end's generator lands: no stage is instrumented
InstrumentedStage InstrumentStage(const std::string& file_name, const std::string& text, GLenum stage)
{
    (void)text;
    (void)stage;
    InstrumentedStage instrumented;
    instrumented.why_not = file_name + ": the GLSL front end is not built in";
    return instrumented;
}
