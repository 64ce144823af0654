#pragma once

#include <QString>

// Every screen's path, and the builders of locations with parameters. Nothing else spells a path:
// a misspelt constant does not compile, while a misspelt string silently shows the dashboard.
namespace korva::routes {

inline const QString root = QStringLiteral("/");
inline const QString splash = QStringLiteral("/telasSplashLogoPage");
inline const QString login = QStringLiteral("/loginUsuRioPage");
inline const QString signup = QStringLiteral("/signup");
inline const QString empresas = QStringLiteral("/empresas");
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString ocorrenciaDetalhePath = QStringLiteral("/ocorrenciaDetalhe");
inline const QString liveFila = QStringLiteral("/liveFila");
inline const QString liveEspera = QStringLiteral("/liveEspera");
inline const QString liveEventos = QStringLiteral("/liveEventos");
inline const QString liveConexoesPath = QStringLiteral("/liveConexoes");
inline const QString liveClientes = QStringLiteral("/liveClientes");
inline const QString liveClienteDetalhePath = QStringLiteral("/liveClienteDetalhe");
inline const QString liveOrdens = QStringLiteral("/liveOrdens");
inline const QString liveOrdemDetalhePath = QStringLiteral("/liveOrdemDetalhe");
inline const QString liveCameras = QStringLiteral("/liveCameras");
inline const QString liveNotificacoes = QStringLiteral("/liveNotificacoes");
inline const QString liveMapa = QStringLiteral("/liveMapa");
inline const QString liveEstatisticas = QStringLiteral("/liveEstatisticas");
inline const QString liveLogs = QStringLiteral("/liveLogs");
inline const QString liveConfig = QStringLiteral("/liveConfig");
inline const QString centraisArmadas = QStringLiteral("/centraisArmadas");
inline const QString relatorios = QStringLiteral("/relatorios");
inline const QString operadores = QStringLiteral("/operadores");

// "/ocorrenciaDetalhe?id=57"
QString ocorrenciaDetalhe(qint64 id);
// "/liveClienteDetalhe?id=12"; the id as given (the legacy table passes the old query's text on).
QString liveClienteDetalhe(const QString& id);
QString liveClienteDetalhe(qint64 id);
// "/liveOrdemDetalhe?id=3"
QString liveOrdemDetalhe(qint64 id);
// "/liveConexoes", or "/liveConexoes?status=<status>" (routeWithStatus)
QString liveConexoes(const QString& status = {});

} // namespace korva::routes
