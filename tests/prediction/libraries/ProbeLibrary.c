/* A stand-in prediction library for the probe's tests: the exports a variant defines decide what
 * the probe finds (PROBE_LEARNING adds training, PROBE_NO_RESPONSE leaves out a required export,
 * PROBE_REFUSE_CREATE makes every network creation fail). */

#define EXPORT __attribute__((visibility("default")))

static int g_network;

EXPORT int createNetwork(void** handle, int type, const char* access)
{
    (void)type;
    (void)access;
#ifdef PROBE_REFUSE_CREATE
    (void)g_network;
    *handle = 0;
    return 3;
#else
    *handle = &g_network;
    return 0;
#endif
}

EXPORT int destroyNetwork(void* handle)
{
    (void)handle;
    return 0;
}

EXPORT int getInputOutputInfo(void* handle, int* inputs, int* outputs)
{
    (void)handle;
    *inputs = 3;
    *outputs = 1;
    return 0;
}

EXPORT int loadWeights(void* handle, const char* path)
{
    (void)handle;
    (void)path;
    return 0;
}

#ifndef PROBE_NO_RESPONSE
EXPORT int getResponse(void* handle, const double* input, double* output)
{
    (void)handle;
    (void)input;
    (void)output;
    return 0;
}
#endif

#ifdef PROBE_LEARNING
EXPORT int train(void* handle)
{
    (void)handle;
    return 0;
}
EXPORT int setBestWeightsPathName(void* handle, const char* path)
{
    (void)handle;
    (void)path;
    return 0;
}
EXPORT int setSaveBestWeightsEnabled(void* handle, int on)
{
    (void)handle;
    (void)on;
    return 0;
}
EXPORT int setCrossValidationEnabled(void* handle, int on)
{
    (void)handle;
    (void)on;
    return 0;
}
#endif
