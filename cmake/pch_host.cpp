// Compiles the shared precompiled header of its family; nothing else.
