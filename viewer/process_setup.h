// What the process needs settled before the viewer's first stage runs.
#pragma once

// Opens /dev/null on any of standard input, output and error that is closed,
// so that no file opened later takes their numbers (the dialogue would then
// be written into the picture); keeps the reader's and the encoder's working
// buffers on the heap; and makes standard output unbuffered on a terminal,
// so that every prompt and progress dot shows at once.
void set_up_process();
