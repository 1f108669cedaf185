/* The driver's string package, which the firmware build generates. */
#ifdef __cplusplus
extern "C" unsigned char TypeCPdUpdateStrings[];
#else
extern unsigned char TypeCPdUpdateStrings[];
#endif
