#pragma once

class QThreadPool;

namespace vm {

// The threads of the program's own work away from the window's thread: loading and checking
// resources, installing packs, reading, searching and comparing. Not Qt's global pool: the
// window's thread hands pieces of Qt's own image work (converting and scaling a large image, a
// window's backing store among them) to that pool and waits for them, so long work there would
// hold the window for as long as it runs. Made on first use, from any thread; the application
// object's end waits for its work, as it does for the global pool's.
QThreadPool* backgroundThreads();

}  // namespace vm
