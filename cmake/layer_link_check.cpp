// Linked with the whole of one layer's library and the layers below it:
// every symbol the layer uses must come from itself or from below.
int main() { return 0; }
