#pragma once
// Everything a host needs: include this one header.
#include <corvane/client.h>
#include <corvane/export.h>
#include <corvane/http_client.h>
#include <corvane/log.h>
#include <corvane/platform.h>
#include <corvane/proxy.h>
#include <corvane/request.h>
#include <corvane/result.h>
#include <corvane/server.h>
#include <corvane/worker.h>
#include <corvane/xml.h>
