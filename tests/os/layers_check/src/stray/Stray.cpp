// found: a folder with no layer
int Stray() { return 0; }
