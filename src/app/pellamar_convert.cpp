// TODO(core): the command-line converter.
int main() { return 0; }
