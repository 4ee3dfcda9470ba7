// The library that precompiles one shared header: its header is all it holds.
