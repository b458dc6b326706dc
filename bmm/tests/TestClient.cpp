// Calls the method once and prints what came back: "hr=0x........ ret=N".
#include "bmm/slwbmmClient.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: slwbmm_test_client SOCKET\n");
        return 2;
    }
    LONG ret = -1;
    const HRESULT hr = slwbmm::RegistryDeleteNodeInterfacesKey(argv[1], &ret);
    std::printf("hr=0x%08X ret=%d\n", static_cast<unsigned>(hr), static_cast<int>(ret));
    return 0;
}
