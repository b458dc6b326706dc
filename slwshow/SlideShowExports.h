// The two functions libslwshow.so exports by name; slwboard links them at load time.
#pragma once

extern "C" {
int GetOfficeVersionCore();
int SlideShowControlCore(int command, int pointerType, unsigned int pointerColor);
}
