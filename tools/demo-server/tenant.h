#pragma once

#include "operador.h"

#include <QString>

#include <deque>

namespace korva::demo {

// One company (tenant) with everything that belongs to it. Records are kept in deques so that
// pointers handed out stay valid while records are added.
struct Tenant {
    qint64 id = 0;
    QString slug;
    QString nome;
    QString email;
    std::deque<Operador> operadores;

    Operador* operadorPorLogin(const QString& login);
    Operador* operadorPorId(qint64 id);
};

} // namespace korva::demo
