// The frame loop's steps that main repeats: the rebuild's deletion and the counter.
#pragma once

void DeletePrograms();
int NextFrameIndex(int frame_index);
