#pragma once
// Frame-stepped runs (a scripted drive or delivery) repeat exactly: work that otherwise runs on
// threads at its own pace keeps step with the frames instead. The lane-following cars run no
// worker (their pass runs in the late update with the frame's delta time) and a route search is
// taken over on the frame after its request, however long it takes. A player's session keeps
// the threads. Main thread; off by default and again after the platform reset.
namespace longhaul::FrameStepping {

void Set(bool on);
bool On();

}  // namespace longhaul::FrameStepping
