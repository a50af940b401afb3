// The frame loop's own helpers, shared with the tests.
#pragma once

void DeletePrograms();
int NextFrameIndex(int frame_index);
