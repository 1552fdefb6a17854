#include <cstdio>

int main(int argc, char** argv)
{
    std::puts("Tavrel 32");
    return 0;
}
