/* The driver's string package, which the firmware build generates. */
#ifdef __cplusplus
extern "C" unsigned char EngineReflashStrings[];
#else
extern unsigned char EngineReflashStrings[];
#endif
