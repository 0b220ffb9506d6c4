#pragma once
int Registry();
