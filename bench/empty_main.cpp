// The baseline for counting system calls: a program that does nothing, built
// and linked as d88pick is.
int main() { return 0; }
