// PLACEHOLDER until the command-line tool lands.
#include <cstdio>
int main() { std::puts("kadrune-cli"); return 0; }
